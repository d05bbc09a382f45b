# Sourced by the end-to-end scripts: a work directory, the program's logs, starting the program
# in a network namespace of its own, and checks of where its window stands and of its picture.
# Waiting, verdicts and finding the program's windows are scripts/lib.sh's. Expects bin to name
# the program.
# shellcheck source=../../scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

work=$(mktemp -d)
chmod 755 "$work"  # programs that run as another user find their files below
pids=()
logs=()
cleanup() {
  stop_processes "${pids[@]}"
  declare -F desktop_stop >/dev/null && desktop_stop
  # WIREWATCH_E2E_LOGS names a directory that keeps the logs of every case.
  [ -z "${WIREWATCH_E2E_LOGS:-}" ] || cp "${logs[@]}" "$WIREWATCH_E2E_LOGS/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
private_session "$work"

# new_log VAR NAME: a log file of its own for every program started; its path goes to VAR.
new_log() {
  local path=$work/${case_name:-e2e}.$2.${#logs[@]}.log
  logs+=("$path")
  : >"$path"
  printf -v "$1" %s "$path"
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

# close_window WINDOW PID: a window manager's close request.
close_window() {
  "$wm_close" "$1"
}

geometry() {  # geometry WINDOW: "X Y W H" of the window on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# Where the window must stand: 2520 twips wide at 15 twips per pixel, its right edge on the
# screen's and its bottom 450 twips (30 px) above the screen's bottom, ±1 for rounding.
check_corner() {  # check_corner X Y W H SCREEN_W SCREEN_H
  local x=$1 y=$2 w=$3 h=$4 sw=$5 sh=$6
  [ $((x + w)) -eq "$sw" ] || fail "right edge: expected $sw, got $((x + w)) (x $x, w $w)"
  local bottom=$((y + h)) want=$((sh - 30))
  [ $((bottom - want)) -ge -1 ] && [ $((bottom - want)) -le 1 ] ||
    fail "bottom edge: expected $want (±1), got $bottom (y $y, h $h)"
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
