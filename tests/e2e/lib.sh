# Sourced by the end-to-end scripts: a work directory, waiting, failing with the program's log,
# starting the program, and finding its X windows. Expects bin to name the program.

work=$(mktemp -d)
chmod 755 "$work"  # programs that run as another user find their files below
pids=()
logs=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  declare -F desktop_stop >/dev/null && desktop_stop
  # WIREWATCH_E2E_LOGS names a directory that keeps the logs of every case.
  [ -z "${WIREWATCH_E2E_LOGS:-}" ] || cp "${logs[@]}" "$WIREWATCH_E2E_LOGS/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run WIREWATCH_REGISTRY=$work/registry.sqlite3
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
unset windir COMSPEC

skip() { echo "$*: skipped"; exit 77; }
ok() { echo "ok: $*"; }
# A failed check shows what the programs said.
fail() {
  echo "FAIL: $*"
  local log
  for log in "${logs[@]}"; do
    echo "--- last lines of $(basename "$log"):"
    tail -n 40 "$log"
  done
  exit 1
}

# new_log VAR NAME: a log file of its own for every program started; its path goes to VAR.
new_log() {
  local path=$work/${case_name:-e2e}.$2.${#logs[@]}.log
  logs+=("$path")
  : >"$path"
  printf -v "$1" %s "$path"
}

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

# start_monitor VAR [RUNNER...]: starts the program, through RUNNER (env, setpriv, ...) if
# given, in a network namespace of its own with only loopback where it can; its PID goes to VAR.
start_monitor() {
  local var=$1 log
  shift
  new_log log wirewatch
  if [ $private_net -eq 1 ]; then
    unshare --net bash -c 'ip link set lo up && exec "$@"' bash "$@" "$bin" >"$log" 2>&1 &
  else
    "$@" "$bin" >"$log" 2>&1 &
  fi
  pids+=($!)
  printf -v "$var" %s "$!"
}

in_net_of() {  # in_net_of PID COMMAND...
  local pid=$1
  shift
  if [ $private_net -eq 1 ]; then nsenter --net="/proc/$pid/ns/net" "$@"; else "$@"; fi
}

exited() { ! kill -0 "$1" 2>/dev/null; }

# ends_cleanly PID CAUSE GONE...: the program ends with status 0, then GONE (a command) holds:
# no icon is left behind.
ends_cleanly() {
  local pid=$1 cause=$2
  shift 2
  wait_until 5 exited "$pid" || fail "$cause did not end the program"
  local status=0
  wait "$pid" || status=$?
  [ $status -eq 0 ] || fail "exit status after $cause: expected 0, got $status"
  wait_until 3 "$@" || fail "the icon is left after $cause"
}

# close_window WINDOW PID: a window manager's close request.
close_window() {
  "$wm_close" "$1"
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

geometry() {  # geometry WINDOW: "X Y W H" of the window on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
screen_size() { xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}'; }

# Where the window must stand: 2520 twips wide at 15 twips per pixel, its right edge on the
# screen's and its bottom 450 twips (30 px) above the screen's bottom, ±1 for rounding.
check_corner() {  # check_corner X Y W H SCREEN_W SCREEN_H
  local x=$1 y=$2 w=$3 h=$4 sw=$5 sh=$6
  [ $((x + w)) -eq "$sw" ] || fail "right edge: expected $sw, got $((x + w)) (x $x, w $w)"
  local bottom=$((y + h)) want=$((sh - 30))
  [ $((bottom - want)) -ge -1 ] && [ $((bottom - want)) -le 1 ] ||
    fail "bottom edge: expected $want (±1), got $bottom (y $y, h $h)"
}

brightness() {  # mean grey level of an X window's picture, 0 to 1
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

# follows_traffic PID PICTURE: the icon's picture (what the command PICTURE prints) settles while
# there is no traffic, changes while loopback traffic flows, and settles back when it stops.
follows_traffic() {
  local pid=$1 picture=$2 idle="" now=""
  steady() {
    local a b
    a=$($picture); sleep 1; b=$($picture)
    [ -n "$a" ] && [ "$a" = "$b" ] && idle=$b
  }
  wait_until 15 steady || fail "the picture did not settle while there was no traffic"
  in_net_of "$pid" "$traffic" 8 &
  pids+=($!)
  changed() { now=$($picture); [ -n "$now" ] && [ "$now" != "$idle" ]; }
  wait_until 7 changed || fail "the picture did not change while traffic flowed (idle $idle)"
  local lit=$now
  wait "${pids[-1]}"
  back() { now=$($picture); [ "$now" = "$idle" ]; }
  wait_until 10 back || fail "the picture did not go back to idle after the traffic ($now, idle $idle)"
  ok "traffic changes the picture (idle $idle, traffic $lit) and it goes back to idle"
}
