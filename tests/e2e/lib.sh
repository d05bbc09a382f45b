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

# check_placed WINDOW: the client area is the one Windows gives the 2520 x 2635-twip outer
# rectangle at 96 DPI (less 3 px borders and a 16 px small caption: 162 x 153 px), and the frame
# drawn around it (or the window, where none is) has its bottom-right corner where that
# rectangle's is: on the screen's right edge and 450 twips (30 px) above its bottom, ±1 for
# rounding, or inside the work area where a window manager keeps windows there. Sets x y w h
# (the client area) and fx fy fw fh (the frame) for the caller's messages.
check_placed() {
  local l r t b ax ay aw ah sw sh
  read -r x y w h < <(geometry "$1")
  read -r l r t b < <(frame_extents "$1")
  read -r ax ay aw ah < <(work_area)
  read -r sw sh < <(screen_size)
  fx=$((x - l)) fy=$((y - t)) fw=$((w + l + r)) fh=$((h + t + b))
  [ "$w $h" = "162 153" ] || fail "client area: expected 162x153, got ${w}x$h"
  local right=$((sw < ax + aw ? sw : ax + aw)) want=$((sh - 30 < ay + ah ? sh - 30 : ay + ah))
  [ $((fx + fw)) -eq $right ] || fail "frame's right edge: expected $right, got $((fx + fw))" \
    "(frame $fx,$fy ${fw}x$fh)"
  local bottom=$((fy + fh))
  [ $((bottom - want)) -ge -1 ] && [ $((bottom - want)) -le 1 ] ||
    fail "frame's bottom edge: expected $want (±1), got $bottom (frame $fx,$fy ${fw}x$fh)"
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
