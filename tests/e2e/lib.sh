# Sourced by the end-to-end scripts: the case's work directory (scripts/lib.sh's work_session),
# the program's logs, starting the program in a network namespace of its own, and checks of where
# its window stands and of its picture. Waiting, verdicts, the window geometry and finding the
# program's windows are scripts/lib.sh's. Expects bin to name the program.
# shellcheck source=../../scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

work_session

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
  "$wm_ask" close "$1"
}

# primary_screen: "X Y W H" of the primary screen, as RandR names it (its monitor marked "*");
# the whole screen where none is named.
primary_screen() {
  local geometry
  geometry=$(xrandr --listmonitors 2>/dev/null | awk '$2 ~ /\*/ {print $3; exit}')
  if [[ $geometry =~ ^([0-9]+)/[0-9-]+x([0-9]+)/[0-9-]+\+(-?[0-9]+)\+(-?[0-9]+)$ ]]; then
    echo "${BASH_REMATCH[3]} ${BASH_REMATCH[4]} ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
  else
    echo "0 0 $(screen_size)"
  fi
}

# check_placed WINDOW [RATIO]: the client area is the one Windows gives the 2520 x 2635-twip
# outer rectangle at 96 DPI (less 3 px borders and a 16 px small caption: 162 x 153 px), in
# device pixels at the desktop's scale RATIO (1), and the frame drawn around it (or the window,
# where none is) has its bottom-right corner where that rectangle's is: on the primary screen's
# right edge and 450 twips (30 px, times RATIO) above its bottom, ±RATIO for rounding, or just
# inside the work area where a panel would cover it. Sets x y w h (the client area) and fx fy
# fw fh (the frame) for the caller's messages.
#
# The window manager frames a window some time after it is mapped, and the program places the
# window again once the frame is known: a busy machine takes a while to get there, so the place
# is the one the window settles at, within 3 s.
check_placed() {
  wait_until 3 placed_as_expected "$@" || placed_as_expected "$@" || fail "$placed_fault"
}
placed_as_expected() {  # as check_placed; says what is wrong in placed_fault
  local ratio=${2:-1} l r t b ax ay aw ah px py pw ph
  read -r x y w h < <(geometry "$1")
  read -r l r t b < <(frame_extents "$1")
  read -r ax ay aw ah < <(work_area)
  read -r px py pw ph < <(primary_screen)
  fx=$((x - l)) fy=$((y - t)) fw=$((w + l + r)) fh=$((h + t + b))
  local where="(frame $fx,$fy ${fw}x$fh; primary screen $px,$py ${pw}x$ph; work area $ax,$ay ${aw}x$ah)"
  if [ "$w $h" != "$((162 * ratio)) $((153 * ratio))" ]; then
    placed_fault="client area: expected $((162 * ratio))x$((153 * ratio)), got ${w}x$h"
    return 1
  fi
  local right=$((px + pw < ax + aw ? px + pw : ax + aw))
  local want=$((py + ph - 30 * ratio < ay + ah ? py + ph - 30 * ratio : ay + ah))
  if [ $((fx + fw)) -ne $right ]; then
    placed_fault="frame's right edge: expected $right, got $((fx + fw)) $where"
    return 1
  fi
  local bottom=$((fy + fh))
  if [ $((bottom - want)) -lt $((-ratio)) ] || [ $((bottom - want)) -gt "$ratio" ]; then
    placed_fault="frame's bottom edge: expected $want (±$ratio), got $bottom $where"
    return 1
  fi
}

# same_window_and_hints WINDOW WHEN: WINDOW is still the program's one window, out of the taskbar
# and the pager, and its frame offers a caption and moving alone (Motif hints: functions move,
# decorations border and title).
same_window_and_hints() {
  local now states motif type
  now=$(main_window) || fail "$2: the window is gone"
  [ "$now" = "$1" ] || fail "$2: another window ($now, first $1)"
  states=$(xprop -id "$1" _NET_WM_STATE)
  [[ $states == *_NET_WM_STATE_SKIP_TASKBAR* && $states == *_NET_WM_STATE_SKIP_PAGER* ]] ||
    fail "$2: not out of the taskbar and the pager: $states"
  motif=$(xprop -id "$1" _MOTIF_WM_HINTS)
  [[ $motif == *"= 0x3, 0x4, 0xa, 0x0, 0x0" ]] || fail "$2: Motif hints $motif"
  type=$(xprop -id "$1" _NET_WM_WINDOW_TYPE)
  [[ $type == *"= _NET_WM_WINDOW_TYPE_UTILITY" ]] || fail "$2: window type $type"
  local named=0 each
  for each in $(xdotool search --name Wirewatch 2>/dev/null); do
    [ "$(xdotool getwindowname "$each" 2>/dev/null)" != Wirewatch ] || named=$((named + 1))
  done
  [ $named -eq 1 ] || fail "$2: $named windows named Wirewatch"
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
