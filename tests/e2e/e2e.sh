#!/usr/bin/env bash
# e2e.sh CASE WIREWATCH WM_ASK LOOPBACK_TRAFFIC
# One end-to-end case of the real program on the X server named by DISPLAY, with a tray host.
# As root the program runs in a private network namespace of its own with only loopback, so the
# traffic it sees is the traffic this script makes.
set -u
case_name=$1 bin=$2 wm_ask=$3 traffic=$4

# shellcheck source=../../scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
need_desktop

start_with_icon() {  # start_with_icon VAR
  start_monitor "$1"
  wait_until 10 has_icons 1 || fail "no icon in the notification area (icons: $(icon_count))"
}

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
icons_gone() { has_icons 0; }

case $case_name in
icon_and_window)
  start_with_icon pid
  ok "the icon is in the notification area"
  main_hidden || fail "the window is shown after start-up"
  ok "the window starts hidden"
  show_window
  check_placed "$(main_window)"
  ok "shown at $x,$y with a client area of ${w}x$h"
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
  [ $private_net -eq 1 ] || skip "needs a private network namespace (root)"
  start_with_icon pid
  follows_traffic "$pid" icon_brightness
  ;;
desktop_theme)
  # On a GNOME desktop Qt would load the GTK theme plugin, when it is installed; the program
  # follows no desktop theme unless QT_QPA_PLATFORMTHEME asks for one.
  plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
  [ -e "$plugins/platformthemes/libqgtk3.so" ] || skip "no GTK theme plugin"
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
  said=${logs[-1]}
  [ "$(grep -c 'wirewatch: already running' "$said")" = 1 ] ||
    fail "the second instance should say once that one runs; it said: $(cat "$said")"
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
  ends_cleanly "$pid" "a right click on the Bytes label" icons_gone
  ok "a right-button release on the Bytes label ends the program and removes the icon"
  ;;
close_request)
  start_with_icon pid
  show_window
  close_window "$(main_window)" "$pid"
  ends_cleanly "$pid" "a close request" icons_gone
  ok "a close request from outside ends the program and removes the icon"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
