# shellcheck shell=bash
# Sourced by the scripts, tests and benchmarks that drive the real program: waiting, verdicts,
# a private session for the program, its X windows and tray icons, and ending what was started.
# Functions only; sourcing it again (desktop.sh and wine.sh source it too) changes nothing, so
# that a caller's own version of one of them stays.
[ -z "${wirewatch_lib_sh:-}" ] || return 0
wirewatch_lib_sh=1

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

ok() { echo "ok: $*"; }
skip() { echo "$*: skipped"; exit 77; }
# fail MESSAGE: the verdict, and what the programs said: the last lines of every file that the
# caller lists in its array `logs`, if it has one.
fail() {
  echo "FAIL: $*"
  local log
  # shellcheck disable=SC2154  # logs is the caller's
  for log in "${logs[@]}"; do
    echo "--- last lines of $(basename "$log"):"
    tail -n 40 "$log"
  done
  exit 1
}

exited() { ! kill -0 "$1" 2>/dev/null; }
# waiting_in PID: each thread of a process, its state and the kernel function it waits in.
waiting_in() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s %s in %s; ' "$(cat "$task/comm" 2>/dev/null)" \
      "$(awk '/^State:/ {print $2}' "$task/status" 2>/dev/null)" "$(cat "$task/wchan" 2>/dev/null)"
  done
}

# ended PID: the process is gone, or a zombie that its parent has yet to reap.
ended() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}

# stop_processes PID...: ends each, then reaps those that are children of this shell. One that
# is still there 5 s after SIGTERM gets SIGKILL: a cleanup must not hang on a host that is
# stuck in its own shutdown.
stop_processes() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    wait_until 5 ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# private_session DIR: the program's runtime directory and registry store below DIR; no session
# bus (Qt would launch one that outlives the caller); none of the Windows variables through
# which discovery would write or start a device tool.
private_session() {
  mkdir -p "$1/run"
  chmod 700 "$1/run"
  export XDG_RUNTIME_DIR=$1/run WIREWATCH_REGISTRY=$1/registry.sqlite3
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  unset windir COMSPEC
}

# work_session: a fresh work directory, `work`, with the private session of the programs the
# caller starts (readable by those that run as another user), and the empty arrays `pids` and
# `logs` for them. At exit work_cleanup stops every process in `pids` and the desktop, where
# scripts/desktop.sh started one, and removes the directory; WIREWATCH_E2E_LOGS names a
# directory that keeps the files in `logs`.
work_session() {
  work=$(mktemp -d)
  chmod 755 "$work"
  pids=()
  logs=()
  trap work_cleanup EXIT
  private_session "$work"
}
work_cleanup() {
  stop_processes "${pids[@]}"
  declare -F desktop_stop >/dev/null && desktop_stop
  [ -z "${WIREWATCH_E2E_LOGS:-}" ] || cp "${logs[@]}" "$WIREWATCH_E2E_LOGS/" 2>/dev/null
  rm -rf "$work"
}

# --- the X server -----------------------------------------------------------------------------
has_display() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }
# has_desktop: DISPLAY names an X server with a tray host.
has_desktop() { has_display && xdotool search --classname trayer >/dev/null 2>&1; }
need_desktop() {
  has_display || skip "no X display"
  has_desktop || skip "no tray host"
}
screen_size() { xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}'; }
geometry() {  # geometry WINDOW: "X Y W H" of the window on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# frame_extents WINDOW: "LEFT RIGHT TOP BOTTOM" of the frame a window manager draws around the
# window, "0 0 0 0" where none does.
frame_extents() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  echo "${extents:-0 0 0 0}"
}
work_area() {  # "X Y W H" of the work area, the whole screen where no window manager tells
  local area
  area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | tr -d , | cut -d' ' -f1-4)
  echo "${area:-0 0 $(screen_size)}"
}

# brightness WINDOW: the mean grey level of the window's picture, 0 to 1.
brightness() {
  import -window "$1" png:- 2>/dev/null | convert - -colorspace Gray -format '%[fx:mean]' info:
}

# --- the program's windows --------------------------------------------------------------------
# They are found by the X instance name, which is the name of the program's file: wirewatch,
# unless a test renamed a copy. The window is the one captioned "Wirewatch"; the tray icons are
# the program's other visible windows.

windows_of() {  # windows_of [XDOTOOL-SEARCH-OPTIONS...]: the X windows of the program wirewatch
  xdotool search "$@" --classname '^wirewatch$' 2>/dev/null
}
icon_windows() {  # icon_windows [NAME...]
  local name w
  for name in "${@:-wirewatch}"; do
    for w in $(xdotool search --onlyvisible --classname "^$name\$" 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Wirewatch ] || echo "$w"
    done
  done
}
main_window() {  # main_window [NAME]: shown or not
  local w
  for w in $(xdotool search --classname "^${1:-wirewatch}\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Wirewatch ] && { echo "$w"; return 0; }
  done
  return 1
}
first_icon() { icon_windows "$@" | head -n 1; }  # first_icon [NAME...]
icon_count() { icon_windows "$@" | wc -l; }  # icon_count [NAME...]
has_icons() {  # has_icons COUNT [NAME...]
  local count=$1
  shift
  [ "$(icon_count "$@")" -eq "$count" ]
}
main_visible() {  # main_visible [NAME]
  local w
  w=$(main_window "$@") &&
    xdotool search --onlyvisible --classname "^${1:-wirewatch}\$" 2>/dev/null | grep -qx "$w"
}
main_hidden() { ! main_visible "$@"; }

double_click_icon() {  # double_click_icon [NAME...]: on the first icon
  xdotool mousemove --window "$(first_icon "$@")" 8 8 click --repeat 2 --delay 120 1
}
icon_brightness() { brightness "$(first_icon "$@")"; }  # icon_brightness [NAME...]
show_window() {  # show_window [NAME]
  double_click_icon "$@"
  wait_until 5 main_visible "$@" || fail "a double click on the icon did not show the window"
}

# ends_cleanly PID CAUSE GONE...: the program ends with status 0, then GONE (a command) holds:
# no icon is left behind. If it does not end, what each thread waits in tells a slow machine from
# a hang (as Qt's Wayland client once hung in its display's destructor).
ends_cleanly() {
  local pid=$1 cause=$2 status=0
  shift 2
  wait_until 30 exited "$pid" || fail "$cause did not end the program within 30 s; it was" \
    "$(waiting_in "$pid")"
  wait "$pid" || status=$?
  [ $status -eq 0 ] || fail "exit status after $cause: expected 0, got $status"
  wait_until 5 "$@" || fail "the icon is left after $cause"
}

# --- processes that left the caller's tree ------------------------------------------------------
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
