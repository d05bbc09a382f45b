#!/usr/bin/env bash
# bench/footprint.sh [SECONDS]: whole-process CPU time and resident memory of the monitor over
# SECONDS (default 60) with its window hidden and shown, beside `ifstat 0.5` and `nload -t 500`
# run for the same time on the same machine. Needs a built build/release and, without a
# display, starts a private X server with a tray host.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bin=build/release/app/wirewatch
[ -x "$bin" ] || { echo "build first: scripts/build.sh build/release" >&2; exit 1; }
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
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

"$bin" &
ww=$!
ifstat 0.5 >/dev/null 2>&1 &
ifs=$!
TERM=xterm script -qfc "nload -t 500" /dev/null >/dev/null 2>&1 &
pids+=("$ww" "$ifs" $!)
sleep 1
nl=$(pgrep -n -x nload)
measure "wirewatch hidden" "$ww" & m1=$!
measure "ifstat 0.5" "$ifs" & m2=$!
measure "nload -t 500" "$nl" & m3=$!
wait $m1 $m2 $m3

icon=$(xdotool search --onlyvisible --classname '^wirewatch$' | while read -r w; do
  [ "$(xdotool getwindowname "$w")" = Wirewatch ] || echo "$w"; done | head -n 1)
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 120 1
measure "wirewatch shown" "$ww"
