# Sourced by the shell tests of the real program: waits, verdicts, the program's X windows and
# the processes that a test started, found by a token in their environment.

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

exited() { ! kill -0 "$1" 2>/dev/null; }

# has_desktop: an X server with a tray host is named by DISPLAY.
has_desktop() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 && xdotool search --classname trayer >/dev/null 2>&1
}

# icon_windows NAME...: the visible tray icons of the programs whose file is called NAME (the
# X instance name); main_window NAME: that program's window, captioned "Wirewatch".
icon_windows() {
  local name w
  for name in "$@"; do
    for w in $(xdotool search --onlyvisible --classname "^$name\$" 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Wirewatch ] || echo "$w"
    done
  done
}
main_window() {
  local w
  for w in $(xdotool search --classname "^$1\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Wirewatch ] && { echo "$w"; return 0; }
  done
  return 1
}
icon_count() { icon_windows "$@" | wc -l; }
has_icons() {  # has_icons COUNT NAME...
  local count=$1
  shift
  [ "$(icon_count "$@")" -eq "$count" ]
}
main_visible() {
  local w
  w=$(main_window "$1") && xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null | grep -qx "$w"
}

double_click_icon() {  # double_click_icon NAME
  local icon
  icon=$(icon_windows "$1" | head -n 1)
  xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 120 1
}

# Processes started with WIREWATCH_TEST_TOKEN=TOKEN in their environment, and all that they
# started in turn, wherever they went (another process group or session included).
tagged_processes() {  # tagged_processes TOKEN: "PID COMMAND" lines
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    grep -qsxzF "WIREWATCH_TEST_TOKEN=$1" "$environ" || continue
    pid=${environ#/proc/}
    pid=${pid%/environ}
    echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done
}
none_tagged() { [ -z "$(tagged_processes "$1")" ]; }
