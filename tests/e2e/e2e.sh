#!/usr/bin/env bash
# e2e.sh CASE WIREWATCH WM_CLOSE LOOPBACK_TRAFFIC
# One end-to-end case of the real program on the X server named by DISPLAY, with a tray host.
# As root the program runs in a private network namespace of its own with only loopback, so the
# traffic it sees is the traffic this script makes.
set -u
case_name=$1 bin=$2 wm_close=$3 traffic=$4

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then echo "no X display: skipped"; exit 77; fi
if ! xdotool search --classname trayer >/dev/null 2>&1; then echo "no tray host: skipped"; exit 77; fi

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run WIREWATCH_REGISTRY=$work/registry.sqlite3
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
unset windir COMSPEC

fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, polled every 100 ms.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  while [ $SECONDS -le $deadline ]; do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

private_net=0
if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then private_net=1; fi

# start_monitor VAR: starts the program; its PID goes to VAR.
start_monitor() {
  if [ $private_net -eq 1 ]; then
    unshare --net bash -c 'ip link set lo up && exec "$0"' "$bin" >"$work/out.$#.log" 2>&1 &
  else
    "$bin" >"$work/out.$#.log" 2>&1 &
  fi
  pids+=($!)
  printf -v "$1" %s "$!"
}

in_net_of() {  # in_net_of PID COMMAND...
  local pid=$1
  shift
  if [ $private_net -eq 1 ]; then nsenter --net="/proc/$pid/ns/net" "$@"; else "$@"; fi
}

windows_of() {  # the program's X windows: all, or --onlyvisible
  xdotool search "$@" --classname '^wirewatch$' 2>/dev/null
}
main_window() {
  local w
  for w in $(windows_of); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Wirewatch ] && { echo "$w"; return 0; }
  done
  return 1
}
icon_windows() {
  local w
  for w in $(windows_of --onlyvisible); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Wirewatch ] || echo "$w"
  done
}
icon_count() { icon_windows | wc -l; }
has_icons() { [ "$(icon_count)" -eq "$1" ]; }
main_visible() { [ -n "$(main_window)" ] && windows_of --onlyvisible | grep -qx "$(main_window)"; }
main_hidden() { ! main_visible; }
exited() { ! kill -0 "$1" 2>/dev/null; }

geometry() {  # geometry WINDOW: "X Y W H" of the window on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

brightness() {  # mean grey level of the icon's picture, 0 to 1
  import -window "$1" png:- 2>/dev/null | convert - -colorspace Gray -format '%[fx:mean]' info:
}

double_click_icon() {
  local icon
  icon=$(icon_windows | head -n 1)
  xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 120 1
}

show_window() {
  double_click_icon
  wait_until 5 main_visible || fail "a double click on the icon did not show the window"
}

start_with_icon() {  # start_with_icon VAR
  start_monitor "$1"
  wait_until 10 has_icons 1 || fail "no icon in the notification area (icons: $(icon_count))"
}

# ends_cleanly PID CAUSE: the program ends with status 0 and leaves no icon behind.
ends_cleanly() {
  wait_until 5 exited "$1" || fail "$2 did not end the program"
  local status=0
  wait "$1" || status=$?
  [ $status -eq 0 ] || fail "exit status after $2: expected 0, got $status"
  wait_until 3 has_icons 0 || fail "icons left after $2: $(icon_count)"
}

screen_size() { xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}'; }

case $case_name in
icon_and_window)
  start_with_icon pid
  ok "the icon is in the notification area"
  main_hidden || fail "the window is shown after start-up"
  ok "the window starts hidden"
  show_window
  read -r sw sh < <(screen_size)
  read -r x y w h < <(geometry "$(main_window)")
  # 2520 x 2635 twips at 15 twips per pixel; right edge on the screen's, bottom 450 twips up.
  [ "$w" -eq 168 ] || fail "window width: expected 168 px, got $w"
  [ $((x + w)) -eq "$sw" ] || fail "right edge: expected $sw, got $((x + w)) (x $x, w $w)"
  bottom=$((y + h)); want=$((sh - 30))
  [ $((bottom - want)) -ge -1 ] && [ $((bottom - want)) -le 1 ] ||
    fail "bottom edge: expected $want (±1), got $bottom (y $y, h $h)"
  ok "shown at $x,$y size ${w}x$h"
  # xwininfo lists the root's children from the top of the stacking order down.
  top=$(xwininfo -root -children | awk '/^ +0x/{print $1; exit}')
  [ $((top)) -eq "$(main_window)" ] || fail "stacking: expected the window on top, got $top"
  ok "the shown window is on top"
  focus=$(xdotool getwindowfocus)
  [ "$focus" = "$(main_window)" ] || fail "focus: expected window $(main_window), got $focus"
  ok "the shown window has the focus"
  if xprop -id "$(main_window)" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; then
    fail "the window stayed topmost"
  fi
  ok "the window is not left topmost"
  # A left click on the Bytes label beside the received total only hides the window.
  xdotool mousemove --window "$(main_window)" 145 139 click 1
  wait_until 5 main_hidden || fail "a click on the window did not hide it"
  exited "$pid" && fail "a left click ended the program"
  ok "a left click hides the window and the program runs on"
  show_window
  read -r x2 y2 w2 h2 < <(geometry "$(main_window)")
  [ "$w2 $h2" = "$w $h" ] || fail "size changed from ${w}x$h to ${w2}x$h2 after hide and show"
  ok "hiding and showing keep the size"
  ;;
traffic_picture)
  [ $private_net -eq 1 ] || { echo "needs a private network namespace (root): skipped"; exit 77; }
  start_with_icon pid
  icon=$(icon_windows | head -n 1)
  # The start-up picture is the lit one; once the ticks find no traffic it settles on idle.
  steady() {
    local a b
    a=$(brightness "$icon"); sleep 1; b=$(brightness "$icon")
    [ "$a" = "$b" ] && idle=$b
  }
  wait_until 15 steady || fail "the picture did not settle while there was no traffic"
  in_net_of "$pid" "$traffic" 8 &
  pids+=($!)
  lit_up() { lit=$(brightness "$icon"); awk -v l="$lit" -v i="$idle" 'BEGIN{exit !(l > i + 0.03)}'; }
  wait_until 7 lit_up || fail "the picture did not light up while traffic flowed (idle $idle, last $lit)"
  ok "traffic lights the picture (idle $idle, traffic $lit)"
  wait "${pids[-1]}"
  back_to_idle() { now=$(brightness "$icon"); awk -v a="$now" -v i="$idle" 'BEGIN{exit !(a <= i + 0.01)}'; }
  wait_until 10 back_to_idle || fail "the picture stayed lit after the traffic stopped ($now, idle $idle)"
  ok "the picture goes back to idle when the traffic stops"
  ;;
desktop_theme)
  # On a GNOME desktop Qt would load the GTK theme plugin, when it is installed; the program
  # follows no desktop theme unless QT_QPA_PLATFORMTHEME asks for one.
  plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
  [ -e "$plugins/platformthemes/libqgtk3.so" ] || { echo "no GTK theme plugin: skipped"; exit 77; }
  XDG_CURRENT_DESKTOP=GNOME start_with_icon pid
  themes=$(grep -o '[^/]*platformthemes/[^ ]*' "/proc/$pid/maps" | sort -u)
  [ -z "$themes" ] || fail "theme plugins loaded: $themes"
  ok "no theme plugin on a GNOME desktop"
  ;;
second_instance)
  start_with_icon first
  start_monitor second
  wait_until 10 exited "$second" || fail "the second instance is still running"
  wait "$second"
  status=$?
  [ $status -eq 0 ] || fail "the second instance exited with $status"
  sleep 1
  has_icons 1 || fail "icons after the second start: expected 1, got $(icon_count)"
  exited "$first" && fail "the first instance ended"
  main_hidden || fail "the second start showed a window"
  ok "a second instance ends at once and leaves the first with its one icon"
  ;;
label4_right_button)
  start_with_icon pid
  show_window
  xdotool mousemove --window "$(main_window)" 145 139 click 3
  ends_cleanly "$pid" "a right click on the Bytes label"
  ok "a right-button release on the Bytes label ends the program and removes the icon"
  ;;
close_request)
  start_with_icon pid
  show_window
  "$wm_close" "$(main_window)"
  ends_cleanly "$pid" "a close request"
  ok "a close request from outside ends the program and removes the icon"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
