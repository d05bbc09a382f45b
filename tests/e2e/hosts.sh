#!/usr/bin/env bash
# hosts.sh CASE WIREWATCH WM_ASK LOOPBACK_TRAFFIC
# One end-to-end case of the real program with a notification-area host of the case's own, on a
# private desktop that the case starts and ends: an XEmbed tray (trayer) or xfce4-panel on
# Xvfb, with or without a window manager, or waybar under sway on its headless backend, each
# with a private session bus. The host comes after the program, or before it, and restarts; the
# icon must be there each time.
set -u
case_name=$1 bin=$2 wm_ask=$3 traffic=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"
# shellcheck source=desktops.sh
source "$here/desktops.sh"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK

need() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}

# --- StatusNotifier items on the private bus --------------------------------------------------
# The watcher lists an item by its connection's name, alone or followed by its path.
sni_items() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    RegisteredStatusNotifierItems 2>/dev/null | grep -o "'[^']*'" | tr -d "'"
}
bus_pid() {  # bus_pid NAME: the process of the connection NAME
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null |
    sed -n 's/.*uint32 \([0-9]*\).*/\1/p'
}
items_of() {  # items_of PID: the connection's name of each item of PID that the watcher lists
  local entry
  for entry in $(sni_items); do
    [ "$(bus_pid "${entry%%[/@]*}")" = "$1" ] && echo "${entry%%[/@]*}"
  done
}
item_of() { items_of "$1" | head -n 1; }  # item_of PID
item_count() { items_of "$1" | wc -l; }
has_item() { [ "$(item_count "$1")" -eq 1 ]; }
item_gone() { [ "$(item_count "$1")" -eq 0 ]; }
item_call() {  # item_call PID METHOD ARGS...: calls the item as its host would
  local pid=$1 method=$2
  shift 2
  gdbus call --session --dest "$(item_of "$pid")" --object-path /StatusNotifierItem \
    --method "$method" "$@" >/dev/null
}
item_picture() {  # a digest of the picture that the host reads
  gdbus call --session --dest "$(item_of "$monitor")" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem IconPixmap \
    2>/dev/null | md5sum | cut -c1-12
}
item_tooltip() {  # the tooltip's text that the host reads
  gdbus call --session --dest "$(item_of "$monitor")" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip 2>/dev/null |
    grep -o "Bytes received[^']*"
}
# The item's picture and its tooltip, as the host reads them, follow loopback traffic.
item_follows_traffic() {
  follows_traffic "$monitor" item_picture
  local tip
  tip=$(item_tooltip)
  in_net_of "$monitor" "$traffic" 1
  tip_grew() { [ "$(item_tooltip)" != "$tip" ]; }
  wait_until 5 tip_grew || fail "the tooltip did not follow the traffic: $tip"
  ok "the tooltip follows the traffic: $(item_tooltip)"
}
# settled_totals: the tooltip once it has stopped changing, which it does half a second after
# the last traffic.
settled_totals() {
  local a b
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    a=$(item_tooltip); sleep 1; b=$(item_tooltip)
    [ "$a" != "$b" ] || break
  done
  echo "$b"
}
# expect_totals TOTALS WHEN: the tooltip still shows the totals it showed before (TOTALS, from
# settled_totals): a host that restarts costs the program nothing. Only with loopback alone is
# nothing counted meanwhile.
expect_totals() {
  [ $private_net -eq 1 ] || return 0
  [ "$(item_tooltip)" = "$1" ] || fail "$2: the totals are $(item_tooltip), they were $1"
  ok "$2: the totals are kept"
}
expect_item() {  # expect_item PID WHEN: the program's item, once, and no XEmbed icon beside it
  wait_until 10 has_item "$1" || fail "$2: no item with the host (items: $(sni_items | tr '\n' ' '))"
  if [ -n "${DISPLAY:-}" ]; then
    sleep 0.5
    has_icons 0 || fail "$2: an XEmbed icon beside the item ($(icon_count))"
  fi
  ok "$2: the item is there"
}

# expect_no_menu PID: the item names no menu, which a host would open on a right click, empty or
# not; the right click that the host reports instead does nothing.
expect_no_menu() {
  local menu
  menu=$(gdbus call --session --dest "$(item_of "$1")" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu 2>&1) &&
    fail "the item names a menu: $menu"
  item_call "$1" org.kde.StatusNotifierItem.ContextMenu 0 0 || fail "ContextMenu was not answered"
  sleep 0.5
  main_hidden || fail "ContextMenu showed the window"
  ok "the item names no menu, and its context menu call does nothing"
}

# --- hosts that restart -------------------------------------------------------------------------
stop_host() {  # stop_host PID
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# icon_sharp WINDOW: the icon window shows one of the pictures at the window's own size (the
# smaller of its sides), centred, pixel for pixel: none was scaled to fit.
icon_sharp() {
  local w h size shot=$work/icon.png n picture flat=$work/flat.png differ
  read -r _ _ w h < <(geometry "$1")
  size=$((w < h ? w : h))
  import -window "$1" "$shot" 2>/dev/null || return 1
  for n in 1 2 3 4; do
    picture=$here/../../resources/ICON/$n@$size.png
    [ "$size" -ne 32 ] || picture=$here/../../resources/ICON/$n.png
    [ -f "$picture" ] || { echo "no picture of $size px"; return 1; }
    convert "$shot" "$picture" -gravity center -composite "$flat"
    differ=$(compare -metric AE "$shot" "$flat" null: 2>&1)
    [ "$differ" = 0 ] && { echo "picture $n at $size px"; return 0; }
  done
  echo "none of the pictures at $size px (${w}x$h)"
  return 1
}

# --- sway ---------------------------------------------------------------------------------------
# sway refuses root: as root, the compositor, its bar and the program run as nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
sway_session() {
  need sway waybar swaymsg dbus-daemon gdbus python3
  [ ${#as_user[@]} -eq 0 ] || "${as_user[@]}" test -x "$bin" ||
    skip "the unprivileged user nobody cannot run $bin (a build below a private home?)"
  mkdir -p "$work/sway/run" "$work/home"
  [ ${#as_user[@]} -eq 0 ] || chown -R 65534:65534 "$work/sway" "$work/home"
  desktop_bus "$work/sway" "${as_user[@]}" || fail "no session bus"
  desktop_sway "$work/sway" "${as_user[@]}" || fail "sway did not start"
  sway=$desktop_last
  monitor_env=(env HOME="$work/home" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"
    WIREWATCH_REGISTRY="$work/home/registry.sqlite3" WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
    SWAYSOCK="$SWAYSOCK" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
  # Under LeakSanitizer: Mesa's EGL state, which Qt's Wayland plugin leaves at exit, is allocated
  # inside libstdc++, where only the full unwinder reaches the frames that name Mesa.
  [ -z "${ASAN_OPTIONS:-}" ] || monitor_env+=(ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0")
}
start_waybar() {
  desktop_waybar "$work/sway" "${as_user[@]}" || fail "waybar did not start"
  waybar=$desktop_last
}
# sway_window PID: "X Y W H FOCUSED CW CH" of the program's window: its place and size with
# sway's decorations, whether it has the focus, and the size of its client area.
sway_window() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        if child.get("pid") == int(sys.argv[1]) and child.get("name") == "Wirewatch":
            r, d, c = child["rect"], child["deco_rect"]["height"], child["window_rect"]
            print(r["x"], r["y"] - d, r["width"], r["height"] + d, int(child["focused"]),
                  c["width"], c["height"])
            sys.exit(0)
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}
sway_shown() { sway_window "$1" >/dev/null; }
sway_hidden() { ! sway_shown "$1"; }
# sway_shell PID: how the program's window reaches sway: xdg_shell (Wayland's own) or xwayland.
sway_shell() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        if child.get("pid") == int(sys.argv[1]) and child.get("name") == "Wirewatch":
            print(child.get("shell", ""))
            sys.exit(0)
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}
# Activation as waybar does it on a click: the headless seat has no pointer to click with.
sway_activate_shows() {  # sway_activate_shows PID
  item_call "$1" org.kde.StatusNotifierItem.Activate 0 0 || fail "Activate was not answered"
  wait_until 5 sway_shown "$1" || fail "Activate did not show the window"
  # The client area that Windows gives at 96 DPI, inside sway's frame, which ends where the
  # outer rectangle does: on the screen's right edge and 30 px above its bottom.
  corner_and_focus() {
    read -r x y w h focused cw ch < <(sway_window "$1")
    [ $((x + w)) -eq 1024 ] && [ $((y + h - 738)) -ge -1 ] && [ $((y + h - 738)) -le 1 ] &&
      [ "$focused" -eq 1 ] && [ "${cw}x$ch" = 162x153 ]
  }
  wait_until 3 corner_and_focus "$1" || fail "the window is not at the bottom-right corner," \
    "162x153 inside, with the focus (x y w h focused cw ch): $(sway_window "$1")"
  ok "activation shows the window at $x,$y (${w}x$h with sway's frame, ${cw}x$ch inside), focused"
}

# --- X11 hosts ----------------------------------------------------------------------------------
x11_session() {  # x11_session [SIZE]
  need Xvfb xdotool
  desktop_x11 "${1:-}" || fail "no X server"
  xvfb=$desktop_last
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
start_xfwm4() {  # xfwm4 on DISPLAY, without its compositor, once it manages the screen
  xfwm4 --compositor=off >/dev/null 2>&1 &
  desktop_started $!
  wait_until 10 wm_running || fail "xfwm4 did not start"
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
panel_click_icon() {  # a left click where xfce4-panel shows the first item: its left end
  read -r sw sh < <(screen_size)
  xdotool mousemove 12 $((sh - 16)) click 1
  [ -z "${WIREWATCH_E2E_SHOT:-}" ] || import -window root "$WIREWATCH_E2E_SHOT"
}

# --- out of sight and back ------------------------------------------------------------------------
# A desktop may take a window that offers no minimising out of sight all the same: "show
# desktop" (_NET_SHOWING_DESKTOP, which a panel's button sets) and "minimise all", which iconifies
# each window as xdotool's windowminimize does. An ordinary window over the same corner shows
# whether the program's comes back in front of it.
# ordinary_window_over WINDOW: an ordinary X client (xmessage) covering WINDOW's frame, above it;
# its window goes to `other`, its process to `other_pid`.
ordinary_window_over() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  xmessage -name wirewatch-other -geometry "300x240+$((x - 100))+$((y - 60))" "an ordinary window" \
    >/dev/null 2>&1 &
  pids+=($!)
  other_pid=$!
  other_up() { other=$(xdotool search --classname '^wirewatch-other$' 2>/dev/null | head -n 1) &&
    [ -n "$other" ] && above "$other" "$1"; }
  wait_until 10 other_up "$1" || fail "no ordinary window came over the program's: $(stacking)"
}
# stacking: the managed windows from bottom to top, in decimal, as the window manager lists them.
stacking() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ,); do
    printf '%d\n' "$id"
  done
}
above() {  # above WINDOW OTHER: WINDOW is stacked above OTHER
  local list
  list=$(stacking)
  grep -qx "$2" <<<"$list" && grep -A 100 -x "$2" <<<"$list" | tail -n +2 | grep -qx "$1"
}
# x11_state WINDOW: "MAP-STATE WM_STATE _NET_WM_STATE...", how the window stands.
x11_state() {
  local map wm net
  map=$(xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Map State: //p')
  wm=$(xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p')
  net=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
  echo "${map:-none} ${wm:-none} ${net}"
}
out_of_sight() { [[ $(x11_state "$1") != "IsViewable Normal"* || $(x11_state "$1") == *HIDDEN* ]]; }
in_sight() { [[ $(x11_state "$1") == "IsViewable Normal"* && $(x11_state "$1") != *HIDDEN* ]]; }
in_front_of() { in_sight "$1" && above "$1" "$2"; }  # in_front_of WINDOW OTHER
# Each returns once the window manager has done its part: show desktop takes the ordinary window
# out of sight; a minimised window goes within 10 s or not at all.
show_desktop() {  # show_desktop WINDOW
  "$wm_ask" show-desktop on
  wait_until 10 out_of_sight "$other" ||
    fail "show desktop left the ordinary window in sight: $(x11_state "$other")"
}
minimise() {  # minimise WINDOW, as minimise-all does each window
  xdotool windowminimize "$1"
  wait_until 10 out_of_sight "$1" || true
}
# back_from_icon WHEN SHOW HIDE: with the window shown by SHOW (a function) and an ordinary window
# over it, HIDE (a function given the window) takes it out of sight, or leaves it shown where the
# window manager spares it (said in a note); SHOW then brings the same window back, viewable,
# not iconic, focused, in front of the ordinary window, with its states and hints.
back_from_icon() {
  local when=$1 show=$2 hide=$3 first
  "$show"
  first=$(main_window)
  ordinary_window_over "$first"
  "$hide" "$first"
  if out_of_sight "$first"; then
    ok "$when: the window is out of sight: $(x11_state "$first")"
  else
    echo "note: $when: the window manager leaves the window in sight: $(x11_state "$first")"
  fi
  "$show"
  wait_until 5 in_front_of "$first" "$other" || fail "$when: after the icon the window stands" \
    "$(x11_state "$first"), stacking $(stacking | tr '\n' ' ')(ours $first, the other $other)"
  expect_focused
  same_window_and_hints "$first" "$when"
  ok "$when: the icon brings the same window back in front of an ordinary one, focused:" \
    "$(x11_state "$first")"
  "$wm_ask" show-desktop off
  stop_processes "$other_pid"
}

# --- GNOME Shell with the AppIndicator extension ------------------------------------------------
gnome_session() {  # gnome_session x11|wayland [SIZE OF THE X SCREEN]
  need gnome-shell gnome-extensions gsettings dbus-daemon gdbus xwininfo xdotool
  [ -d /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com ] ||
    skip "the AppIndicator extension (gnome-shell-extension-appindicator) is not installed"
  [ "$1" = wayland ] || x11_session "${2:-}"
  gnome_mode=$1
  # Under LeakSanitizer: Qt's xcb plugin allocates inside Qt's containers, where only the full
  # unwinder reaches the frames that name the plugin.
  [ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
  desktop_gnome "$work/gnome" "$1" ||
    skip "GNOME Shell does not start here: $(tail -n 3 "$desktop_gnome_log" | tr '\n' ' ')"
  gnome_shell=$desktop_last
  logs+=("$desktop_gnome_log")
}
gnome_restart() {
  stop_host "$gnome_shell"
  desktop_gnome_shell "$work/gnome" "$gnome_mode" ||
    fail "gnome-shell did not start again"
  gnome_shell=$desktop_last
  logs+=("$desktop_gnome_log")
}
main_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(main_window)" ]; }
expect_focused() {
  wait_until 3 main_focused ||
    fail "the shown window $(main_window) does not have the focus: $(xdotool getwindowfocus)"
}
gnome_has_icons() { [ "$(desktop_gnome_icons)" = "$1" ]; }
gnome_icon_there() { has_item "$monitor" && gnome_has_icons 1; }
# The extension lists an item and shows its icon for a while before it turns the item down, and
# it dropped items that owned a name when it read them at a busy moment: the icon must be there
# within 5 s and still there 4 s later.
gnome_expect_icon() {  # gnome_expect_icon WHEN
  wait_until 5 gnome_icon_there ||
    fail "$1: $(desktop_gnome_icons) icons in the top bar 5 s later, items: $(sni_items | tr '\n' ' ')"
  sleep 4
  gnome_icon_there || fail "$1: 4 s later, $(desktop_gnome_icons) icons in the top bar," \
    "items: $(sni_items | tr '\n' ' ')"
  has_icons 0 || fail "$1: an XEmbed icon beside the item ($(icon_count))"
  ok "$1: one icon in the top bar within 5 s, still there 4 s later"
}
# The extension activates an item on a double click of the primary button. The window's client
# area is the one Windows gives, and mutter's frame ends where the outer rectangle does
# (check_placed).
gnome_show() {
  read -r ix iy < <(desktop_gnome_icon_at)
  desktop_gnome_click "$ix" "$iy" 1 2
  wait_until 5 main_visible || fail "a double click on the icon at $ix,$iy did not show the window"
  check_placed "$(main_window)" || fail "the window's place is not known (check_placed)"
  expect_focused
  ok "a double click on the icon shows the window, focused: client area ${w}x$h," \
    "frame $fx,$fy ${fw}x$fh"
}
gnome_click_window() {  # gnome_click_window X Y BUTTON: a click at X,Y of the client area
  read -r wx wy _ _ < <(geometry "$(main_window)")
  desktop_gnome_click $((wx + $1)) $((wy + $2)) "$3"
}
gnome_case() {  # gnome_case x11|wayland
  gnome_session "$1"
  start_monitor monitor
  local monitor_log=${logs[-1]} line="the AppIndicator extension gives it one"
  if [ "$1" = wayland ]; then
    # Debian's GNOME, without the extension, has no notification area: one line says what gives
    # it one, and the icon comes with the extension.
    wait_until 15 grep -q "$line" "$monitor_log" ||
      fail "nothing on stderr 15 s after a start without a notification area"
    ok "without a notification area, stderr says: $(grep "$line" "$monitor_log")"
  else
    sleep 1
  fi
  gnome-extensions enable ubuntu-appindicators@ubuntu.com || fail "the extension cannot be enabled"
  gnome_expect_icon "the extension enabled after the program"
  totals=""
  [ $private_net -eq 0 ] || { item_follows_traffic && totals=$(settled_totals); }
  if [ "$1" = x11 ]; then
    gnome_restart
    gnome_expect_icon "the shell restarted"
    expect_totals "$totals" "the shell restarted"
  fi
  # The item's menu has no entries: a right click opens nothing.
  read -r ix iy < <(desktop_gnome_icon_at)
  desktop_gnome_click "$ix" "$iy" 3
  sleep 0.5
  menu=$(desktop_gnome_eval 'Main.panel.menuManager.activeMenu?.isOpen ?? false')
  [ "$menu" = false ] || fail "a right click on the icon opened a menu ($menu)"
  main_hidden || fail "a right click on the icon showed the window"
  ok "a right click on the icon opens no menu"
  gnome_show
  [ -z "${WIREWATCH_E2E_SHOT:-}" ] || desktop_gnome_screenshot "$WIREWATCH_E2E_SHOT"
  gnome_click_window 60 60 1
  wait_until 5 main_hidden || fail "a click on the window did not hide it"
  ok "a click on the window hides it"
  back_from_icon "show desktop" gnome_show show_desktop
  back_from_icon "minimise all" gnome_show minimise
  gnome_show
  gnome_click_window 145 139 3
  ends_cleanly "$monitor" "a right click on the Bytes label" item_gone "$monitor"
  wait_until 5 gnome_has_icons 0 || fail "$(desktop_gnome_icons) icons left in the top bar"
  ok "the right-button release on Bytes ends the program and removes the icon"
  [ "$(grep -c "no icon" "$monitor_log")" -le 1 ] || fail "stderr: $(grep "no icon" "$monitor_log")"
}

# gnome_starts x11|wayland STARTS: the program starts STARTS times in a row on a busy two-core
# machine (the shell, the program and three busy loops a core share the first two cores, or
# WIREWATCH_GNOME_CPUS; every core where they cannot be pinned), in turn before and after GNOME's
# host, each time in a shell that has just started: the extension turned on a second after the
# program (where the extension used to drop the item), and the program started once the shell
# has started with the extension on (a login). Each time the icon is in the top bar within 5 s of both being up, and still there 4 s
# later. Prints the time each icon took.
gnome_starts() {
  local mode=$1 uuid=ubuntu-appindicators@ubuntu.com n first up took times=() loops
  # Pinned before anything starts: every process of the case inherits it.
  loops=$(nproc)
  taskset -pc "${WIREWATCH_GNOME_CPUS:-0,1}" $$ >/dev/null 2>&1 && loops=$((3 * $(nproc)))
  gnome_session "$mode"
  busy_loops "$loops"
  for ((n = 1; n <= $2; n++)); do
    if [ $((n % 2)) -eq 1 ]; then
      first=program
      # A shell that has just started, as the extension's first start in it is the slowest.
      [ "$n" -eq 1 ] || gnome_restart
      start_monitor monitor
      sleep 1
      gnome-extensions enable $uuid || fail "start $n: the extension cannot be enabled"
      wait_until 10 desktop_sni_watcher_up || fail "start $n: the extension's watcher did not come"
    else
      first=host
      gnome_restart
      wait_until 10 desktop_sni_watcher_up || fail "start $n: the extension's watcher did not come"
      start_monitor monitor
    fi
    up=$(date +%s%N)
    wait_until 5 gnome_icon_there ||
      fail "start $n ($first first): no icon 5 s after both were up: $(desktop_gnome_icons)" \
        "in the top bar, items: $(sni_items | tr '\n' ' ')"
    took=$((($(date +%s%N) - up) / 1000000))
    sleep 4
    gnome_icon_there || fail "start $n: the icon went within 4 s (items: $(sni_items | tr '\n' ' '))"
    times+=("$took")
    echo "start $n, $first first: icon after $took ms"
    stop_host "$monitor"
    wait_until 10 gnome_has_icons 0 || fail "start $n: icons left after the end"
    [ "$first" = program ] || gnome-extensions disable $uuid
  done
  ok "$2 starts on $(nproc) cores with $loops busy loops: every icon within 5 s, the slowest after" \
    "$(printf '%s\n' "${times[@]}" | sort -n | tail -n 1) ms"
}
# busy_loops N: N busy loops, ended with the case.
busy_loops() {
  local i
  for ((i = 0; i < $1; i++)); do
    (while :; do :; done) &
    pids+=($!)
  done
}

# --- KDE Plasma -----------------------------------------------------------------------------------
kde_session() {  # kde_session [KWIN-OPTIONS...]
  need kwin_wayland kded5 plasmashell dbus-daemon gdbus xwininfo xprop xdotool
  [ -x /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd ] ||
    skip "kactivitymanagerd (plasma-workspace) is not installed"
  [ -d /usr/share/plasma/shells/org.kde.plasma.desktop ] ||
    skip "Plasma's desktop shell (plasma-desktop) is not installed"
  desktop_kde "$work/kde" "$@" ||
    skip "KWin does not start here: $(tail -n 3 "$work/kde/kwin.log" | tr '\n' ' ')"
  logs+=("$work/kde/kwin.log")
}
kde_start() {  # kde_start watcher|shell
  "desktop_kde_$1" "$work/kde" || fail "the $1 did not start"
  logs+=("$desktop_kde_log")
  printf -v "kde_$1" %s "$desktop_last"
}
# Plasma activates an item on a click; the headless seat has no pointer, so it is called as the
# tray calls it. KWin frames the client area with its title bar alone and keeps the frame off
# its 44 px panel (check_placed takes the work area from KWin).
kde_show() {
  item_call "$monitor" org.kde.StatusNotifierItem.Activate 0 0 || fail "Activate was not answered"
  wait_until 5 main_visible || fail "Activate did not show the window"
  check_placed "$(main_window)" || fail "the window's place is not known (check_placed)"
  local extents
  extents=$(frame_extents "$(main_window)")
  [ "$extents" = "0 0 29 0" ] ||
    fail "KWin's frame (left right top bottom): $extents, expected 0 0 29 0"
  expect_focused
  ok "activation shows the window, focused: client area ${w}x$h, KWin's frame $fx,$fy ${fw}x$fh"
}

# --- two screens ---------------------------------------------------------------------------------
# allowed_actions_lack WINDOW WHEN ACTION...: the window manager offers none of the ACTIONs
# (_NET_WM_ACTION_ without the prefix) for the window.
allowed_actions_lack() {
  local window=$1 when=$2 action actions
  shift 2
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
  for action in "$@"; do
    [[ $actions != *"_NET_WM_ACTION_$action"* ]] || fail "$when: the frame offers $action: $actions"
  done
}
primary_at() { [ "$(primary_screen | cut -d' ' -f1-2)" = "$1" ]; }  # primary_at "X Y"
# two_screens_rounds PRIMARY SHOW: with the primary screen at PRIMARY ("X Y"), the window shown
# three times by SHOW (a function) stands at that screen's bottom-right corner inside its work
# area (check_placed), its frame offers no close, minimise, maximise or resize, and from the
# second show on it is the same window with its states and hints; a click hides it each time.
two_screens_rounds() {
  local primary=$1 show=$2 round first="" at=50
  wait_until 10 primary_at "$primary" ||
    fail "the primary screen is at $(primary_screen), expected $primary"
  # The panel follows the primary screen after it, and the program hears of both later still:
  # a user's window shows on a desktop that has settled.
  sleep 2
  for round in first second third; do
    # The pointer leaves and comes back: a window mapped anew under a pointer that stays put
    # does not see it enter, and takes no click.
    at=$((at + 5))
    "$show"
    if [ -z "$first" ]; then first=$(main_window); else same_window_and_hints "$first" "$round show"; fi
    allowed_actions_lack "$first" "$round show" CLOSE MINIMIZE MAXIMIZE RESIZE
    ok "primary at $primary, $round show: client area ${w}x$h at $x,$y, frame $fx,$fy ${fw}x$fh"
    xdotool mousemove 10 10 sleep 0.2 mousemove --window "$first" "$at" 60 sleep 0.2 click 1
    wait_until 5 main_hidden || fail "$round show: a click on the window did not hide it"
  done
  ok "primary at $primary: the same window from show to show, out of the taskbar and pager"
}
# Called on the program's own connection, as its host calls it.
gnome_activate_shows() {  # gnome_activate_shows [RATIO]
  item_call "$monitor" org.kde.StatusNotifierItem.Activate 0 0 || fail "Activate was not answered"
  wait_until 5 main_visible || fail "Activate did not show the window"
  check_placed "$(main_window)" "${1:-1}"
  expect_focused
}
# mutter_monitors LOGICAL-MONITORS: applies that layout of the logical monitors at once, as
# GNOME's display settings do (org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig).
mutter_monitors() {
  local call=(gdbus call --session --dest org.gnome.Mutter.DisplayConfig
    --object-path /org/gnome/Mutter/DisplayConfig --method) serial
  serial=$("${call[@]}" org.gnome.Mutter.DisplayConfig.GetCurrentState |
    sed -n 's/^(uint32 \([0-9]*\),.*/\1/p')
  "${call[@]}" org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig "$serial" 1 "$1" "@a{sv} {}" \
    >/dev/null
}
# x11_dpi_is DPI: the X resources give Xft.dpi DPI, as the desktop's settings daemon sets it.
x11_dpi_is() { xrdb -query 2>/dev/null | grep -qx "Xft.dpi:[[:space:]]*$1"; }

# --- assistive technology -------------------------------------------------------------------------
# captions: the names of the panel's static texts, one a line, as a screen reader reads them,
# in the layout's order: "Bytes", "Bytes", the totals received and sent, the connection,
# "Sent", the sent per tick, "Received", the received per tick, "Bps", "Bps". (The label below
# the panel, "Click here to HIDE", is left out.)
captions() {
  /usr/bin/python3 "$here/atspi_read.py" wirewatch | sed -n 's/^label|//p' |
    grep -vx 'Click here to HIDE'
}
caption() { captions | sed -n "$1p"; }  # caption N: the Nth of them, from 1
totals_of_tip() {  # "R S" of the tooltip's text, digits only
  item_tooltip | sed 's/Bytes received: \([0-9,]*\).*Bytes sent: \([0-9,]*\).*/\1 \2/' | tr -d ,
}

case $case_name in
gnome_x11_scale2 | gnome_wayland_scale2)
  # Scale 2 as GNOME sets it for X11 programs, on X11 and through Xwayland alike: the X screen in
  # device pixels and Xft.dpi 192 from its settings daemon. The program draws its window at twice
  # the pixels, so nothing scales it after it has drawn it: its client area is 324 x 306 device
  # pixels.
  need /usr/libexec/gsd-xsettings xrdb
  if [ $case_name = gnome_x11_scale2 ]; then
    gnome_session x11 2048x1536x24
    gsettings set org.gnome.desktop.interface scaling-factor 2 || fail "no scaling factor"
    gnome_restart
  else
    desktop_gnome_monitors=(2048x1536)
    gnome_session wayland
    mutter_monitors "[(0, 0, 2.0, 0, true, [('Meta-0', '2048x1536@60.000', @a{sv} {})])]" ||
      fail "mutter did not take scale 2"
  fi
  /usr/libexec/gsd-xsettings >/dev/null 2>&1 &
  pids+=($!)
  wait_until 10 x11_dpi_is 192 || fail "the settings daemon gave $(xrdb -query | grep dpi)"
  gnome-extensions enable ubuntu-appindicators@ubuntu.com || fail "the extension cannot be enabled"
  start_monitor monitor
  expect_item "$monitor" "the extension enabled before the program"
  gnome_activate_shows 2
  ok "at scale 2 the window is drawn at the screen's pixels: client area ${w}x$h at $x,$y," \
    "frame $fx,$fy ${fw}x$fh"
  [ -z "${WIREWATCH_E2E_SHOT:-}" ] || import -window "$(main_window)" "$WIREWATCH_E2E_SHOT"
  ;;
kde_scale2)
  # Scale 2 with X11 programs left to scale themselves ([Xwayland] Scale=2 and Xft.dpi 192, the
  # setting "apply scaling themselves"): the program draws at twice the pixels. (KWin's other
  # setting, where it enlarges the pictures of X11 programs itself, blurs every one of them.)
  need xrdb
  mkdir -p "$work/kde/config"
  printf '[Xwayland]\nScale=2\n' >"$work/kde/config/kwinrc"
  kde_session --scale 2
  xrdb -merge <<<"Xft.dpi: 192" || fail "xrdb could not set Xft.dpi"
  kde_start watcher
  kde_start shell
  start_monitor monitor
  expect_item "$monitor" "the watcher and the shell started before the program"
  item_call "$monitor" org.kde.StatusNotifierItem.Activate 0 0 || fail "Activate was not answered"
  wait_until 5 main_visible || fail "Activate did not show the window"
  settled2() { geometry "$(main_window)" | grep -q ' 324 306$'; }
  wait_until 3 settled2 || true
  check_placed "$(main_window)" 2
  expect_focused
  ok "at scale 2 the window is drawn at the output's pixels: client area ${w}x$h at $x,$y," \
    "frame $fx,$fy ${fw}x$fh"
  [ -z "${WIREWATCH_E2E_SHOT:-}" ] || desktop_kde_screenshot "$WIREWATCH_E2E_SHOT"
  ;;
atspi)
  need xfce4-panel dbus-daemon gdbus xprop
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip "no AT-SPI client (python3-gi, gir1.2-atspi-2.0)"
  x11_session
  desktop_bus "$work" || fail "no session bus"
  # As a screen reader does when it starts: the session's accessibility bus starts on demand.
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled "<true>" \
    >/dev/null || skip "no accessibility bus (at-spi2-core)"
  desktop_xfce4_panel "$work/panel" || fail "xfce4-panel did not start"
  start_monitor monitor
  expect_item "$monitor" "a panel started before the program"
  item_call "$monitor" org.kde.StatusNotifierItem.Activate 0 0 || fail "Activate was not answered"
  wait_until 5 main_visible || fail "Activate did not show the window"
  read_all() { /usr/bin/python3 "$here/atspi_read.py" wirewatch; }
  wait_until 10 eval 'read_all | grep -qx "frame|Wirewatch"' ||
    fail "no window Wirewatch on the accessibility bus: $(read_all | head -n 5)"
  ok "the window is on the accessibility bus by its caption"
  fixed="$(caption 1)|$(caption 2)|$(caption 6)|$(caption 8)|$(caption 10)|$(caption 11)"
  [ "$fixed" = "Bytes|Bytes|Sent|Received|Bps|Bps" ] ||
    fail "the panel's captions read: $(captions | tr '\n' '|')"
  [[ $(caption 5) == *Mbps* ]] || fail "the connection line reads '$(caption 5)'"
  ok "a screen reader reads the panel: $(captions | tr '\n' '|')"
  if [ $private_net -eq 1 ]; then
    in_net_of "$monitor" "$traffic" 4 &
    pids+=($!)
    moving() { [[ $(caption 7) =~ ^[1-9][0-9]*$ && $(caption 9) =~ ^[1-9][0-9]*$ ]]; }
    wait_until 4 moving || fail "while traffic flows the differences read" \
      "sent '$(caption 7)', received '$(caption 9)'"
    ok "while traffic flows the differences read sent $(caption 7), received $(caption 9) Bps"
    wait "${pids[-1]}"
    settled_totals >/dev/null
    read -r tip_r tip_s < <(totals_of_tip)
    read_r=$(caption 3 | tr -d ,) read_s=$(caption 4 | tr -d ,)
    [ "$read_r $read_s" = "$tip_r $tip_s" ] && [ -n "$read_r" ] ||
      fail "the totals read '$(caption 3)' and '$(caption 4)'; the tooltip says $(item_tooltip)"
    ok "the totals read $(caption 3) received and $(caption 4) sent, as the tooltip gives them"
    idle() { [ "$(caption 7) $(caption 9)" = "0 0" ]; }
    wait_until 3 idle || fail "after the traffic the differences read $(caption 7), $(caption 9)"
    ok "after the traffic the differences read 0"
  fi
  ;;
kde_two_screens)
  # Two outputs side by side; the panel, the work area and the window follow the primary one.
  need kscreen-doctor xrandr
  kde_session --output-count 2
  kde_start watcher
  kde_start shell
  start_monitor monitor
  expect_item "$monitor" "the watcher and the shell started before the program"
  two_screens_rounds "0 0" kde_show
  QT_QPA_PLATFORM=wayland kscreen-doctor output.Virtual-1.priority.1 >/dev/null 2>&1 ||
    fail "kscreen-doctor could not make the right output the primary one"
  two_screens_rounds "1024 0" kde_show
  ;;
gnome_two_screens)
  need xrandr
  desktop_gnome_monitors=(1024x768 1024x768)
  gnome_session wayland
  gnome-extensions enable ubuntu-appindicators@ubuntu.com || fail "the extension cannot be enabled"
  start_monitor monitor
  expect_item "$monitor" "the extension enabled before the program"
  two_screens_rounds "0 0" gnome_activate_shows
  mutter_monitors "[(0, 0, 1.0, 0, false, [('Meta-0', '1024x768@60.000', @a{sv} {})]),
    (1024, 0, 1.0, 0, true, [('Meta-1', '1024x768@60.000', @a{sv} {})])]" ||
    fail "mutter did not make the right monitor the primary one"
  two_screens_rounds "1024 0" gnome_activate_shows
  ;;
kde)
  kde_session
  start_monitor monitor
  sleep 1
  for round in started restarted; do
    kde_start watcher
    kde_start shell
    expect_item "$monitor" "the watcher and the shell $round after the program"
    sleep 2
    [ "$(item_count "$monitor")" -eq 1 ] || fail "$round: $(item_count "$monitor") items"
    [ $round = started ] || break
    totals=""
    [ $private_net -eq 0 ] || { item_follows_traffic && totals=$(settled_totals); }
    stop_host "$kde_shell"
    stop_host "$kde_watcher"
  done
  expect_totals "$totals" "the watcher and the shell restarted"
  expect_no_menu "$monitor"
  kde_show
  [ -z "${WIREWATCH_E2E_SHOT:-}" ] || desktop_kde_screenshot "$WIREWATCH_E2E_SHOT"
  xdotool mousemove --window "$(main_window)" 60 60 click 1
  wait_until 5 main_hidden || fail "a click on the window did not hide it"
  ok "a click on the window hides it"
  kde_show
  xdotool mousemove --window "$(main_window)" 145 139 click 3
  ends_cleanly "$monitor" "a right click on the Bytes label" item_gone "$monitor"
  ok "the right-button release on Bytes ends the program and removes the item"
  ;;
gnome_x11 | gnome_wayland)
  gnome_case "${case_name#gnome_}"
  ;;
gnome_starts)
  # Two starts, one of each order; scripts/gnome_starts.sh runs the full trial.
  gnome_starts "${WIREWATCH_GNOME_MODE:-x11}" "${WIREWATCH_GNOME_STARTS:-2}"
  ;;
xembed_late)
  need trayer
  x11_session
  start_monitor monitor
  sleep 1
  has_icons 0 || fail "an icon without a tray: $(icon_count)"
  for round in started restarted; do
    desktop_trayer || fail "trayer did not start"
    tray=$desktop_last
    wait_until 10 has_icons 1 || fail "no icon in the tray $round after the program"
    ok "the icon docks into a tray $round after the program"
    sharp=$(icon_sharp "$(first_icon)") || fail "the icon is not one of the pictures: $sharp"
    ok "the icon shows $sharp, unscaled"
    [ $round = restarted ] || stop_host "$tray"
  done
  if [ $private_net -eq 1 ]; then
    follows_traffic "$monitor" icon_brightness
  fi
  show_window
  xdotool mousemove --window "$(main_window)" 60 60 click 1
  wait_until 5 main_hidden || fail "a click on the window did not hide it"
  show_window
  ok "a double click shows the window and a click hides it"
  xdotool mousemove --window "$(main_window)" 145 139 click 3
  ends_cleanly "$monitor" "a right click on the Bytes label" has_icons 0
  ok "the right-button release on Bytes ends the program and removes the icon"
  ;;
sni_x11_late | sni_x11_first)
  need xfce4-panel dbus-daemon gdbus
  x11_session
  desktop_bus "$work" || fail "no session bus"
  if [ $case_name = sni_x11_first ]; then
    desktop_xfce4_panel "$work/panel" || fail "xfce4-panel did not start"
    start_monitor monitor
    expect_item "$monitor" "a panel started before the program"
    expect_no_menu "$monitor"
    panel_click_icon
    wait_until 5 main_visible || fail "a click on the item did not show the window"
    check_placed "$(main_window)"
    ok "a click on the item shows the window at the bottom-right corner, ${w}x$h"
    close_window "$(main_window)" "$monitor"
    ends_cleanly "$monitor" "a close request" item_gone "$monitor"
    ok "a close request ends the program and removes the item"
    exit 0
  fi
  start_monitor monitor
  sleep 1
  for round in started restarted; do
    desktop_xfce4_panel "$work/panel" || fail "xfce4-panel did not start"
    panel=$desktop_last
    expect_item "$monitor" "a panel $round after the program"
    [ $round = restarted ] || stop_host "$panel"
  done
  [ $private_net -eq 0 ] || follows_traffic "$monitor" item_picture
  panel_click_icon
  wait_until 5 main_visible || fail "a click on the item did not show the window"
  xdotool mousemove --window "$(main_window)" 60 60 click 1
  wait_until 5 main_hidden || fail "a click on the window did not hide it"
  ok "a click on the item shows the window and a click on the window hides it"
  panel_click_icon
  wait_until 5 main_visible || fail "a second click on the item did not show the window"
  xdotool mousemove --window "$(main_window)" 145 139 click 3
  ends_cleanly "$monitor" "a right click on the Bytes label" item_gone "$monitor"
  ok "the right-button release on Bytes ends the program and removes the item"
  ;;
sni_gtk)
  # gtk-sni-tray, a GTK host that pops up the menu an item names on a right click, empty or not.
  need gtk-sni-tray-standalone xfwm4 dbus-daemon gdbus xprop
  x11_session
  desktop_bus "$work" || fail "no session bus"
  start_xfwm4
  desktop_gtk_sni_tray "$work" || fail "gtk-sni-tray did not start"
  logs+=("$work/gtk-sni-tray.log")
  start_monitor monitor
  expect_item "$monitor" "gtk-sni-tray started before the program"
  expect_no_menu "$monitor"
  # The icons sit at the right end of the bar, which is 30 px high at the bottom of the screen.
  read -r sw sh < <(screen_size)
  tray_windows() { xdotool search --onlyvisible --classname gtk-sni-tray-standalone | sort; }
  sleep 1
  before=$(tray_windows)
  xdotool mousemove $((sw - 15)) $((sh - 15)) click 3
  sleep 1
  [ "$(tray_windows)" = "$before" ] ||
    fail "a right click on the icon opened a window: $(comm -13 <(echo "$before") <(tray_windows))"
  main_hidden || fail "a right click on the icon showed the window"
  ok "a right click on the icon opens nothing"
  xdotool mousemove $((sw - 15)) $((sh - 15)) click 1
  wait_until 5 main_visible || fail "a click on the icon did not show the window"
  check_placed "$(main_window)"
  ok "a click on the icon shows the window at the bottom-right corner of the work area, ${w}x$h"
  [ -z "${WIREWATCH_E2E_SHOT:-}" ] || import -window root "$WIREWATCH_E2E_SHOT"
  xdotool mousemove --window "$(main_window)" 60 60 click 1
  wait_until 5 main_hidden || fail "a click on the window did not hide it"
  xdotool mousemove $((sw - 15)) $((sh - 15)) click 1
  wait_until 5 main_visible || fail "a second click on the icon did not show the window"
  xdotool mousemove --window "$(main_window)" 145 139 click 3
  ends_cleanly "$monitor" "a right click on the Bytes label" item_gone "$monitor"
  ok "the right-button release on Bytes ends the program and removes the item"
  ;;
sway_late)
  sway_session
  start_monitor monitor "${as_user[@]}" "${monitor_env[@]}"
  sleep 1
  for round in started restarted; do
    start_waybar
    expect_item "$monitor" "waybar $round after the program"
    [ $round = restarted ] || stop_host "$waybar"
  done
  [ $private_net -eq 0 ] || follows_traffic "$monitor" item_picture
  sway_activate_shows "$monitor"
  # Another window (ImageMagick's, on XWayland) takes the focus while ours stays shown:
  # activation brings it back.
  if display=$(desktop_x11_of "$sway") && command -v display >/dev/null; then
    "${as_user[@]}" env DISPLAY="$display" display -title other -size 400x300 xc:white \
      >/dev/null 2>&1 &
    pids+=($!)
    unfocused() { read -r _ _ _ _ focused _ < <(sway_window "$monitor") && [ "$focused" -eq 0 ]; }
    wait_until 5 unfocused || fail "the focus did not leave the window: $(sway_window "$monitor")"
    sway_activate_shows "$monitor"
    ok "activation brings a shown window back to the front"
  else
    echo "note: no XWayland or ImageMagick's display: the covered window is not tried"
  fi
  swaymsg "[pid=$monitor] kill" >/dev/null
  ends_cleanly "$monitor" "sway's close" item_gone "$monitor"
  ok "sway's close ends the program and removes the item"
  ;;
sway_only)
  # A Wayland session that offers no X server at all, as Debian's sway is without xwayland: the
  # program (the installed package's, where tests/install passes it) is a Wayland client.
  desktop_sway_xwayland=disable
  sway_session
  start_waybar
  start_monitor monitor "${as_user[@]}" "${monitor_env[@]}"
  expect_item "$monitor" "waybar started before the program, no XWayland"
  sway_activate_shows "$monitor"
  [ "$(sway_shell "$monitor")" = xdg_shell ] ||
    fail "the window reaches sway as '$(sway_shell "$monitor")', not as a Wayland client"
  ! desktop_x11_of "$sway" >/dev/null || fail "sway started an X server: $(desktop_x11_of "$sway")"
  ok "the program runs as a Wayland client, with no X server in the session"
  swaymsg "[pid=$monitor] kill" >/dev/null
  ends_cleanly "$monitor" "sway's close" item_gone "$monitor"
  ;;
sway_xwayland)
  need xdotool
  sway_session
  start_waybar
  display=$(desktop_x11_of "$sway") || skip "sway offers no XWayland"
  start_monitor monitor "${as_user[@]}" "${monitor_env[@]}" DISPLAY="$display"
  expect_item "$monitor" "waybar started before the program"
  # XWayland lets only its own user in; XTEST clicks reach its windows.
  xdotool() { "${as_user[@]}" env DISPLAY="$display" xdotool "$@"; }
  export DISPLAY=$display
  wait_until 10 main_window >/dev/null || fail "the program's window is not on XWayland"
  ok "the program runs on XWayland"
  sway_activate_shows "$monitor"
  xdotool mousemove --window "$(main_window)" 60 60 click 1
  wait_until 5 sway_hidden "$monitor" || fail "a click on the window did not hide it"
  ok "a click hides the window"
  sway_activate_shows "$monitor"
  xdotool mousemove --window "$(main_window)" 145 139 click 3
  ends_cleanly "$monitor" "a right click on the Bytes label" item_gone "$monitor"
  ok "the right-button release on Bytes ends the program and removes the item"
  ;;
out_of_sight)
  # xfwm4 with an XEmbed tray: show desktop, then minimise all, each time with the window shown
  # and an ordinary window over it.
  need trayer xfwm4 xmessage xprop dbus-daemon
  x11_session
  desktop_bus "$work" || fail "no session bus"
  start_xfwm4
  desktop_trayer || fail "trayer did not start"
  start_monitor monitor
  wait_until 10 has_icons 1 || fail "no icon in the tray"
  back_from_icon "show desktop" show_window show_desktop
  back_from_icon "minimise all" show_window minimise
  # xfwm4 closes any window on Alt+F4, whatever its hints: a close request like any other.
  expect_focused
  xdotool key alt+F4
  ends_cleanly "$monitor" "xfwm4's Alt+F4" has_icons 0
  ok "xfwm4's Alt+F4 ends the program and removes the icon"
  ;;
window_frames)
  # Under each window manager the client area is the one Windows gives and the frame ends where
  # the outer rectangle does (check_placed); the table pins the frame each one draws and the
  # client area's place, so that a frame taken for none shows. The window is shown twice: a
  # window manager that framed it once keeps its frame known to the program.
  need trayer xprop dbus-daemon
  frames=(
    # window manager | frame it draws (left right top bottom) | client area (x y w h)
    "none|0 0 0 0|862 584 162 153"
    "xfwm4|5 5 29 5|857 579 162 153"
  )
  for row in "${frames[@]}"; do
    IFS='|' read -r wm extents client <<<"$row"
    if [ "$wm" != none ] && ! command -v "$wm" >/dev/null; then
      echo "note: $wm is not installed: not tried"
      continue
    fi
    x11_session
    mkdir -p "$work/$wm"
    desktop_bus "$work/$wm" || fail "no session bus"
    if [ "$wm" = xfwm4 ]; then
      start_xfwm4
    fi
    desktop_trayer || fail "trayer did not start"
    start_monitor monitor
    wait_until 10 has_icons 1 || fail "$wm: no icon in the tray"
    for round in shown "shown again"; do
      show_window
      settled() { [ "$(frame_extents "$(main_window)")|$(geometry "$(main_window)")" = \
        "$extents|$client" ]; }
      wait_until 3 settled || fail "$wm, $round: expected frame $extents around $client, got" \
        "$(frame_extents "$(main_window)") around $(geometry "$(main_window)")"
      check_placed "$(main_window)"
      # xfwm4 lists a close for every window and closes any on Alt+F4, whatever its type and
      # hints: only its close button and its menu's Close follow the hints. A close ends the
      # program.
      [ "$wm" = none ] ||
        allowed_actions_lack "$(main_window)" "$wm, $round" MINIMIZE MAXIMIZE RESIZE
      ok "$wm, $round: client area ${w}x$h at $x,$y, frame ${fw}x$fh ending at $((fx + fw)),$((fy + fh))"
      xdotool mousemove --window "$(main_window)" 60 60 click 1
      wait_until 5 main_hidden || fail "$wm: a click on the window did not hide it"
    done
    show_window
    # The "Bytes" label beside the received total lies inside the client area.
    xdotool mousemove --window "$(main_window)" 145 139 click 3
    ends_cleanly "$monitor" "$wm: a right click on the Bytes label" has_icons 0
    desktop_stop
  done
  ;;
turned_down)
  # A host that never shows the item: one line on stderr says so, once, however often its
  # watcher comes back, and the program runs on. No host on these desktops turns the item down
  # any more, so the watcher is one of the test's own.
  need gjs dbus-daemon gdbus
  x11_session
  desktop_bus "$work" || fail "no session bus"
  start_deaf_watcher() {
    new_log watcher_log deaf_watcher
    gjs "$here/deaf_watcher.js" >"$watcher_log" 2>&1 &
    pids+=($!)
    deaf_watcher=$!
    wait_until 10 desktop_sni_watcher_up || fail "the test's watcher did not start"
  }
  start_deaf_watcher
  start_monitor monitor
  monitor_log=${logs[-1]}
  told() { grep -c "no icon in the notification area" "$monitor_log"; }
  wait_until 20 grep -q "no icon in the notification area" "$monitor_log" ||
    fail "nothing on stderr 20 s after the watcher took the item"
  ok "stderr says why there is no icon: $(grep "no icon" "$monitor_log")"
  stop_host "$deaf_watcher"
  start_deaf_watcher
  wait_until 5 grep -q registered "$watcher_log" || fail "the restarted watcher was not told"
  sleep 14
  exited "$monitor" && fail "the program ended"
  [ "$(told)" -eq 1 ] || fail "stderr said it $(told) times"
  ok "a watcher that restarts is told again, and stderr says it no more than once"
  ;;
bus_gone)
  # The session bus goes away under the program, then the display: it neither crashes nor spins.
  need xfce4-panel dbus-daemon gdbus trayer
  x11_session
  desktop_bus "$work" || fail "no session bus"
  bus=$desktop_last
  desktop_xfce4_panel "$work/panel" || fail "xfce4-panel did not start"
  start_monitor monitor
  expect_item "$monitor" "a panel started before the program"
  stop_host "$desktop_last"
  stop_host "$bus"
  before=$(cpu_ticks "$monitor")
  sleep 3
  exited "$monitor" && fail "the program ended with its session bus"
  spent=$(($(cpu_ticks "$monitor") - before))
  [ "$spent" -le 30 ] || fail "the program spins without its session bus: $spent ticks in 3 s"
  ok "the program runs on without its session bus ($spent ticks in 3 s)"
  desktop_trayer || fail "trayer did not start"
  wait_until 10 has_icons 1 || fail "the icon did not come back in an XEmbed tray"
  ok "the icon comes back with an XEmbed tray"
  if [ $private_net -eq 1 ]; then
    follows_traffic "$monitor" icon_brightness
  fi
  stop_host "$xvfb"
  wait_until 5 exited "$monitor" || fail "the program runs on without its display"
  status=0
  wait "$monitor" || status=$?
  [ $status -lt 128 ] || fail "the program died of signal $((status - 128)) when its display closed"
  ok "a display that closes ends the program with status $status, no crash"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
