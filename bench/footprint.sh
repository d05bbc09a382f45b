#!/usr/bin/env bash
# bench/footprint.sh [-n] [-r BYTES_PER_SECOND] [SECONDS]: whole-process CPU time and resident
# memory of the monitor over SECONDS (default 60) with its window hidden and shown, beside
# `ifstat 0.5` and `nload -t 500` run for the same time on the same machine. Needs a built
# build/release (FOOTPRINT_BIN names another binary of the monitor) and, without a display, starts
# a private X server with a tray host.
#
# By default all four see the host's own traffic, which varies from run to run. With -n they run
# in one private network namespace (root) whose only traffic is a steady loopback trickle of
# BYTES_PER_SECOND (-r, default 20000), so that runs can be compared with each other.
set -euo pipefail
cd "$(dirname "$0")/.."
netns=0
rate=20000
while getopts nr: option; do
  case $option in
    n) netns=1 ;;
    r) rate=$OPTARG ;;
    *) echo "usage: $0 [-n] [-r BYTES_PER_SECOND] [SECONDS]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:-60}
bin=${FOOTPRINT_BIN:-build/release/app/wirewatch}  # another build to compare
trickle=build/release/tests/e2e/loopback_traffic
[ -x "$bin" ] || { echo "build first: scripts/build.sh build/release" >&2; exit 1; }
[ "$netns" = 0 ] || [ -x "$trickle" ] || { echo "build first: $trickle" >&2; exit 1; }
for tool in ifstat nload; do
  command -v $tool >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $tool >/dev/null
done
source scripts/desktop.sh
[ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 || desktop_start
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work WIREWATCH_REGISTRY=$work/registry.sqlite3
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

# On-CPU time of all the process's threads, in seconds, from the scheduler's nanosecond counts.
cpu_of() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END{printf "%.4f", ns / 1e9}'; }
rss_of() { awk '/VmRSS/{print $2}' "/proc/$1/status"; }

# measure NAME PID: CPU seconds used over the interval and RSS at its end.
measure() {
  sleep 3
  local c0 c1
  c0=$(cpu_of "$2")
  sleep "$seconds"
  c1=$(cpu_of "$2")
  printf '%-22s cpu %7.4f s   rss %6d kB\n' "$1" "$(awk -v a="$c0" -v b="$c1" "BEGIN{print b - a}")" "$(rss_of "$2")"
}

pids=()
ns=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "$ns" ] || ip netns delete "$ns" 2>/dev/null || true
  rm -rf "$work"
  desktop_stop  # this trap takes the place of the desktop's own
}
trap cleanup EXIT

# The measured programs start through $run: inside the private namespace when there is one
# (ip netns exec becomes the program, so the PID is the program's own).
run=()
ifstat_args=(0.5)
if [ "$netns" = 1 ]; then
  ifstat_args=(-l 0.5)  # it leaves loopback out unless told
  ns=wirewatch-footprint-$$
  ip netns add "$ns"
  ip netns exec "$ns" ip link set lo up
  run=(ip netns exec "$ns")
  "${run[@]}" "$trickle" $((2 * seconds + 30)) "$rate" &
  pids+=($!)
fi

"${run[@]}" "$bin" &
ww=$!
"${run[@]}" ifstat "${ifstat_args[@]}" >/dev/null 2>&1 &
ifs=$!
TERM=xterm "${run[@]}" script -qfc "nload -t 500" /dev/null >/dev/null 2>&1 &
pids+=("$ww" "$ifs" $!)
sleep 1
nl=$(pgrep -n -x nload)
measure "wirewatch hidden" "$ww" & m1=$!
measure "ifstat ${ifstat_args[*]}" "$ifs" & m2=$!
measure "nload -t 500" "$nl" & m3=$!
wait $m1 $m2 $m3

icon=$(xdotool search --onlyvisible --classname '^wirewatch$' | while read -r w; do
  [ "$(xdotool getwindowname "$w")" = Wirewatch ] || echo "$w"; done | head -n 1)
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 120 1
measure "wirewatch shown" "$ww"
