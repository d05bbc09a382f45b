#!/usr/bin/env bash
# e2e_wine.sh CASE WIREWATCH_EXE WINPROBE_EXE WINE_RUN PREFIX RECORDER_EXE DEVCON_EXE
# One end-to-end case of wirewatch.exe under Wine on the X server named by DISPLAY, with a tray
# host. The case has a Wine session of its own (its own wineserver on PREFIX, made on first use
# by the build's WINE_RUN); as root that session runs in a private network namespace with only
# loopback, so the traffic it sees is the traffic this script makes.
set -u
case_name=$1 exe=$2 probe=$3 wine_run=$4 prefix=$5 recorder=$6 devcon=$7
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/wine.sh
source "$here/../../scripts/wine.sh"
# shellcheck source=../../scripts/desktop.sh
source "$here/../../scripts/desktop.sh"
need_desktop

if [ -z "${E2E_WINE_NETNS:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  export E2E_WINE_NETNS=1
  exec unshare --net bash -c 'ip link set lo up && exec bash "$@"' bash "$0" "$@"
fi
private_net=${E2E_WINE_NETNS:-0}

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
pids=()
cleanup() {
  stop_processes "${pids[@]}"
  wine_stop
  desktop_stop
  rm -rf "$work"
}
trap cleanup EXIT
# The work area comes from the root window's properties, which this case changes: it brings a
# display and a tray of its own, started once the script runs in its namespace, so that the
# cleanup ends them.
if [ "$case_name" = work_area ]; then
  unset DISPLAY
  desktop_x11 && desktop_trayer || fail "no private display with a tray"
fi
wine_session "$prefix" "$wine_run"

probe() { wine "$probe" "$@" 2>/dev/null | tr -d '\r'; }

# traffic SECONDS: loopback datagrams from a Windows program for that long, in the background,
# its PID last in pids. On a loaded machine Wine's start.exe now and then fails to start a
# program ("ShellExecuteEx failed: Internal error"); a start that ends within its first second
# is such a failure, and is tried again.
traffic() {
  local attempt
  for attempt in 1 2 3; do
    probe traffic "$1" &
    pids+=($!)
    sleep 1
    exited $! || return 0
  done
  fail "the traffic program did not start in $attempt attempts"
}

start_monitor() {  # start_monitor VAR: starts the program; its PID goes to VAR
  wine "$exe" >"$work/out.$#.log" 2>&1 </dev/null &
  pids+=($!)
  printf -v "$1" %s "$!"
}

read -r screen_w screen_h < <(screen_size)

# The icons are Explorer's X windows docked in the tray at the bottom of the screen, and the
# window is the one Windows knows: these take the place of the X11 program's in scripts/lib.sh.
icon_windows() {
  local w
  for w in $(xdotool search --onlyvisible --classname '^explorer\.exe$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null |
      awk -v id="$w" -v sh="$screen_h" '/Absolute upper-left Y/{y=$4} /Height:/{h=$2}
        END{if (h <= 32 && y >= sh - 32) print id}'
  done
}

# state: visible topmost front foreground left top right bottom, of the window Wirewatch.
state() { probe state Wirewatch; }
main_visible() { [ "$(state | cut -d' ' -f1)" = 1 ]; }
main_hidden() { [ "$(state | cut -d' ' -f1)" = 0 ]; }

start_with_icon() {  # start_with_icon VAR
  start_monitor "$1"
  wait_until 20 has_icons 1 || fail "no icon in the notification area (icons: $(icon_count))"
}

# Label4, the "Bytes" beside the received total, right of Label10 above it: Picture1's client
# area starts at (1 + 2, 64 + 2) of the window's, Label4's point (150, 75) inside it.
click_label4() {  # click_label4 BUTTON
  local cx cy
  read -r cx cy < <(probe client Wirewatch)
  # Wine takes the press where it saw the pointer last: it must see the move first.
  xdotool mousemove $((cx + 153)) $((cy + 141)) sleep 0.3 click "$1"
}

case $case_name in
icon_and_window)
  start_with_icon pid
  ok "the icon is in the notification area"
  main_hidden || fail "the window is shown after start-up: $(state)"
  ok "the window starts hidden"
  show_window
  read -r visible topmost front foreground left top right bottom < <(state)
  # 2520 x 2635 twips at 15 twips per pixel: right edge on the screen's, bottom 450 twips up.
  [ $((right - left)) -eq 168 ] || fail "window width: expected 168 px, got $((right - left))"
  [ "$right" -eq "$screen_w" ] || fail "right edge: expected $screen_w, got $right"
  want=$((screen_h - 30))
  [ $((bottom - want)) -ge -1 ] && [ $((bottom - want)) -le 1 ] ||
    fail "bottom edge: expected $want (±1), got $bottom"
  ok "shown at $left,$top to $right,$bottom"
  [ "$front" = 1 ] || fail "the shown window is not in front of the others: $(state)"
  [ "$foreground" = 1 ] || fail "the shown window is not the foreground window: $(state)"
  [ "$topmost" = 0 ] || fail "the window stayed topmost"
  ok "the shown window is in front, focused, and not left topmost"
  # The connection line, lblType at the top of Picture1 (157 x 33 px from (3, 66) of the
  # client area): Wine has no connection names, so it reads "Local Area Network", never blank.
  read -r cx cy < <(probe client Wirewatch)
  line_brightest() {
    import -window root -crop "157x33+$((cx + 3))+$((cy + 66))" png:- 2>/dev/null |
      convert - -colorspace Gray -format '%[fx:maxima]' info:
  }
  brightest=$(line_brightest)
  awk -v b="$brightest" 'BEGIN{exit !(b > 0.5)}' ||
    fail "the connection line is blank (brightest pixel $brightest)"
  ok "the connection line shows a text (brightest pixel $brightest)"
  click_label4 1
  wait_until 5 main_hidden || fail "a left click on the window did not hide it: $(state)"
  exited "$pid" && fail "a left click ended the program"
  ok "a left click hides the window and the program runs on"
  show_window
  read -r visible topmost front foreground left2 top2 right2 bottom2 < <(state)
  [ "$((right2 - left2))x$((bottom2 - top2))" = "$((right - left))x$((bottom - top))" ] ||
    fail "size changed after hide and show: $(state)"
  ok "hiding and showing keep the size"
  ;;
traffic_picture)
  [ "$private_net" = 1 ] || skip "needs a private network namespace (root)"
  start_with_icon pid
  # The start-up picture is the lit one; once the ticks find no traffic it settles on idle.
  steady() {
    local a b
    a=$(icon_brightness); sleep 1; b=$(icon_brightness)
    [ "$a" = "$b" ] && idle=$b
  }
  wait_until 15 steady || fail "the picture did not settle while there was no traffic"
  traffic 8
  lit_up() { lit=$(icon_brightness); awk -v l="$lit" -v i="$idle" 'BEGIN{exit !(l > i + 0.03)}'; }
  wait_until 7 lit_up || fail "the picture did not light up while traffic flowed (idle $idle, last $lit)"
  ok "traffic lights the picture (idle $idle, traffic $lit)"
  wait "${pids[-1]}"
  back_to_idle() { now=$(icon_brightness); awk -v a="$now" -v i="$idle" 'BEGIN{exit !(a <= i + 0.01)}'; }
  wait_until 10 back_to_idle || fail "the picture stayed lit after the traffic stopped ($now, idle $idle)"
  ok "the picture goes back to idle when the traffic stops"
  ;;
second_instance)
  start_with_icon first
  start_monitor second
  wait_until 10 exited "$second" || fail "the second instance is still running"
  status=0
  wait "$second" || status=$?
  [ $status -eq 0 ] || fail "the second instance exited with $status"
  sleep 1
  has_icons 1 || fail "icons after the second start: expected 1, got $(icon_count)"
  exited "$first" && fail "the first instance ended"
  main_hidden || fail "the second start showed a window: $(state)"
  ok "a second instance ends at once and leaves the first with its one icon"
  ;;
help_box)
  # Started by Windows' start, as from Explorer, the program has neither standard streams nor
  # a console of its parent: --help shows the usage in a box.
  wine start /wait "$(winepath -w "$exe")" --help </dev/null >/dev/null 2>&1 &
  pids+=($!)
  pid=$!
  box_shown() { [ "$(probe box-text Wirewatch | head -n 1)" = "Usage: wirewatch [--help | --version]" ]; }
  wait_until 20 box_shown || fail "no box with the usage: $(probe box-text Wirewatch | head -n 3)"
  exited "$pid" && fail "the program ended before its box was closed"
  probe close Wirewatch
  wait_until 10 exited "$pid" || fail "closing the box did not end the program"
  status=0
  wait "$pid" || status=$?
  [ $status -eq 0 ] || fail "--help in a box exited with $status"
  ok "--help without streams or a console shows the usage in a message box, and ends with 0"
  ;;
label4_right_button)
  start_with_icon pid
  show_window
  click_label4 3
  ends_cleanly "$pid" "a right click on the Bytes label" has_icons 0
  ok "releasing the right button over the Bytes label ends the program and removes the icon"
  ;;
close_request)
  start_with_icon pid
  probe close Wirewatch
  ends_cleanly "$pid" "a close request from outside" has_icons 0
  ok "a close request from outside ends the program and removes the icon"
  ;;
tray_comes_back)
  # A restarted Explorer has a notification area without icons and announces it; Wine's own
  # desktop process cannot be restarted within its session, so the tray forgets the icon and the
  # announcement is broadcast as Explorer makes it.
  start_with_icon pid
  probe drop-icon Wirewatch || fail "the tray would not forget the icon"
  wait_until 5 has_icons 0 || fail "the icon stayed after the tray forgot it"
  probe taskbar-created || fail "could not announce the notification area"
  wait_until 10 has_icons 1 || fail "the icon did not come back (icons: $(icon_count))"
  ok "the icon comes back when the notification area announces itself"
  show_window
  ok "the icon that came back still shows the window"
  ;;
work_area)
  # Wine takes the primary monitor's work area (SPI_GETWORKAREA) from the root window when its
  # session starts: one session a shape. Each row: the work area (x y width height), then the
  # window's right and bottom edges shown from the icon. Where the rule's place (right edge on
  # the screen's, bottom 30 px above the screen's) fits the work area the window stands there;
  # where a taskbar would cover it, its frame ends just inside the work area (±1 for rounding
  # twips down, never over).
  xprop -root -f _NET_CURRENT_DESKTOP 32c -set _NET_CURRENT_DESKTOP 0
  # (A work area of the whole screen is icon_and_window's.)
  shapes=(
    "0 0 1024 728|1024 728"
    "0 0 1024 720|1024 720"
    "0 40 1024 728|1024 738"
    "0 0 962 768|962 738"
  )
  for row in "${shapes[@]}"; do
    IFS='|' read -r area edges <<<"$row"
    read -r want_right want_bottom <<<"$edges"
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "${area// /,}"
    wine_session "$prefix" "$wine_run"
    [ "$(probe work-area)" = "$(awk '{print $1, $2, $1 + $3, $2 + $4}' <<<"$area")" ] ||
      fail "work area $area: Wine gives $(probe work-area)"
    start_with_icon pid
    show_window
    read -r visible topmost front foreground left top right bottom < <(state)
    [ "$right" -eq "$want_right" ] && [ "$bottom" -le "$want_bottom" ] &&
      [ "$bottom" -ge $((want_bottom - 1)) ] ||
      fail "work area $area: the window stands at $left,$top to $right,$bottom, expected its" \
        "right edge at $want_right and its bottom at $want_bottom (-1)"
    [ $((right - left))x$((bottom - top)) = 168x175 ] ||
      fail "work area $area: the window is $((right - left))x$((bottom - top)), expected 168x175"
    ok "work area $area: shown at $left,$top to $right,$bottom"
    wine_stop
  done
  ;;
console_twin_starts)
  # "wirewatch" alone at a prompt is the console twin, which starts the monitor beside it and
  # gives the prompt back at once.
  (cd "$(dirname "$exe")" && timeout 60 python3 "$here/prompt.py" wine wirewatch \
    'echo status %errorlevel%') >"$work/prompt" 2>&1 ||
    fail "the prompt did not come back: $(tail -c 300 "$work/prompt")"
  grep -qx 'status 0' "$work/prompt" || fail "the prompt said: $(cat "$work/prompt")"
  wait_until 20 has_icons 1 || fail "no icon after wirewatch at a prompt (icons: $(icon_count))"
  ok "wirewatch at a prompt starts the monitor and gives the prompt back with status 0"
  probe close Wirewatch
  wait_until 10 has_icons 0 || fail "the monitor did not end on a close request"
  ;;
device_restart)
  # The program from a folder of its own, started from another, both holding a devcon of every
  # kind that a search would find, and the real system folder holding a tool that records how
  # it was started. Cards with instance IDs that a command processor would act on.
  mkdir -p "$work/program" "$work/current"
  cp "$exe" "$work/program/wirewatch.exe"
  records=$(winepath -w "$work/records.log") planted=$(winepath -w "$work/planted.log")
  for folder in "$work/program" "$work/current"; do
    cp "$recorder" "$folder/devcon.exe"
    cp "$recorder" "$folder/devcon.com"
    for kind in bat cmd; do printf '@echo planted %%0 %%*>>"%s"\r\n' "$planted" >"$folder/devcon.$kind"; done
  done
  tool='C:\windows\system32\devcon.exe'
  remove_tool() { probe remove "$tool" >/dev/null; }
  ids=('PCI\VEN_8086&DEV_100E\3&267A616A&0&18' 'PCI\%COMSPEC%' 'PCI\A^B|C' 'PCI\A&devcon.bat&B'
       'PCI\A"&devcon&"B' 'PCI\two words')
  accepted=4  # the first four; a quote or a blank the tool would refuse, so it is not started
  add_cards() {
    local i
    for i in "${!ids[@]}"; do
      probe add-card "97$i" "{wirewatch-e2e-$i}" "Wirewatch e2e $i" "${ids[$i]}" ||
        fail "could not add card $i"
    done
  }
  remove_cards() { for i in "${!ids[@]}"; do probe remove-card "97$i" "{wirewatch-e2e-$i}"; done; }
  trap 'remove_cards; remove_tool; cleanup' EXIT
  remove_tool
  probe copy "$(winepath -w "$recorder")" "$tool" || fail "could not put the recording tool in place"
  add_cards
  run_program() {
    (cd "$work/current" && WIREWATCH_RECORD=$records exec wine "$work/program/wirewatch.exe" \
      >"$work/out.log" 2>&1 </dev/null) &
    pids+=($!)
    pid=$!
    wait_until 20 has_icons 1 || fail "no icon in the notification area (icons: $(icon_count))"
  }
  run_program
  enough() { [ "$(wc -l <"$work/records.log" 2>/dev/null || echo 0)" -ge "$accepted" ]; }
  wait_until 20 enough || fail "the tool did not start $accepted times: $(cat "$work/records.log" 2>&1)"
  sleep 2  # for any start that should not come
  tr -d '\r' <"$work/records.log" | sort >"$work/got"
  for i in $(seq 0 $((accepted - 1))); do printf 'restart\t@%s\n' "${ids[$i]}"; done | sort >"$work/want"
  # show, console, folder, file, then the arguments: only the system folder's tool, hidden, in
  # the system folder, with each instance whole. A 32-bit program's system folder is SysWOW64
  # to the file system, and keeps its name as a current folder.
  awk -F'\t' '{
      system_folder = "^c:\\\\windows\\\\(system32|syswow64)"
      if ($1 != "show=0" || $2 != "console=0" || tolower($3) !~ (system_folder "$") ||
          tolower($4) !~ (system_folder "\\\\devcon\\.exe$")) { print "bad start: " $0; exit 1 }
      line = $5; for (f = 6; f <= NF; f++) line = line "\t" $f; print line
    }' "$work/got" | sort >"$work/args" || fail "$(cat "$work/args")"
  diff "$work/want" "$work/args" >"$work/diff" || fail "the tool's arguments differ: $(cat "$work/diff")"
  [ ! -e "$work/planted.log" ] || fail "a planted devcon ran: $(cat "$work/planted.log")"
  for i in "${!ids[@]}"; do
    [ "$(probe show-icon "{wirewatch-e2e-$i}")" = 0 ] || fail "card $i still has its system icon on"
  done
  ok "only the system folder's tool ran, hidden, once for each instance it takes, each whole"

  # The same with the tool missing: the program writes its own and starts that.
  probe close Wirewatch
  ends_cleanly "$pid" "a close request" has_icons 0
  remove_tool
  rm -f "$work/records.log"
  remove_cards
  add_cards
  run_program
  copied() { probe copy "$tool" "$(winepath -w "$work/written.exe")" 2>/dev/null; }
  wait_until 10 copied || fail "the program did not write its tool"
  cmp -s "$work/written.exe" "$devcon" || fail "the written tool is not the program's own"
  sleep 2
  [ ! -e "$work/records.log" ] && [ ! -e "$work/planted.log" ] ||
    fail "something else ran: $(cat "$work/records.log" "$work/planted.log" 2>&1)"
  ok "with the tool missing, the program writes its own and nothing planted runs"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
