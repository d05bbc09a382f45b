#!/usr/bin/env bash
# bench/footprint.sh [-r BYTES_PER_SECOND] [-s SECONDS] [-p PAIRS] FIRST SECOND: what a user
# pays for the monitor, for two builds side by side in one run, beside `ifstat` and `nload`,
# and beside the floor of a Qt Widgets tray monitor (build/release's tray_floor, which does only
# the reads and the drawing). FIRST and SECOND are builds (a build directory, or the program
# itself): say the one before a change and the one after it.
#
# As root, each of the five programs runs in a network namespace of its own whose only traffic
# is the same steady loopback trickle (BYTES_PER_SECOND, default 20000), on a private X server
# with a tray host (or the display there is). For each build: the time from its start to its
# icon in the tray, then, over SECONDS (default 60) each, with all four running at once:
#
#   1. loopback only, the window hidden, beside `ifstat -l 0.5` and `nload -t 500`;
#   2. the same with the window shown from the icon;
#   3. PAIRS veth pairs (default 500, so 1000 links and loopback), all up, in every namespace,
#      the window hidden again, beside `ifstat -a 0.5` (all interfaces);
#   4. the same with the window shown (with -p 0, the run ends after 2).
#
# For every program, on-CPU time and wake-ups (the scheduler's time slices) over the interval
# from /proc/PID/task/*/schedstat, per thread for the builds, and the ratio to the peer of the
# goal (ifstat while hidden, nload while shown); private memory (RssAnon) at the end of 1 and 3.
# The figures of one run compare with each other; those of runs on a shared machine hardly do.
# Needs ifstat, nload and xdotool (scripts/packages-test.txt) and build/release's loopback_traffic.
set -euo pipefail
cd "$(dirname "$0")/.."
rate=20000
seconds=60
pairs=500
usage() {
  echo "usage: $0 [-r BYTES_PER_SECOND] [-s SECONDS] [-p PAIRS] FIRST SECOND" >&2
  exit 2
}
while getopts r:s:p: option; do
  case $option in
    r) rate=$OPTARG ;;
    s) seconds=$OPTARG ;;
    p) pairs=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || usage
program_in() { if [ -d "$1" ]; then echo "$1/app/wirewatch"; else echo "$1"; fi; }
declare -A program=([first]=$(program_in "$1") [second]=$(program_in "$2"))
trickle=build/release/tests/e2e/loopback_traffic
floor=build/release/bench/linux/tray_floor
for p in "${program[@]}" "$trickle" "$floor"; do
  [ -x "$p" ] || { echo "not built: $p (scripts/build.sh build/release)" >&2; exit 1; }
done
for tool in ifstat nload xdotool script; do
  command -v $tool >/dev/null ||
    { echo "$tool is missing: scripts/deps.sh test installs scripts/packages-test.txt" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "needs root, for the network namespaces" >&2; exit 1; }

source scripts/desktop.sh
work_session
has_display || desktop_start
namespaces=()
footprint_cleanup() {
  set +e  # programs that ended already (the first ifstat, the first start of each build)
  work_cleanup
  local ns
  for ns in "${namespaces[@]}"; do ip netns delete "$ns" 2>/dev/null || true; done
}
trap footprint_cleanup EXIT

# namespace NAME: a network namespace with loopback up and the trickle on it, as ns[NAME].
declare -A ns pid
namespace() {
  ns[$1]=wirewatch-footprint-$1-$$
  ip netns add "${ns[$1]}"
  namespaces+=("${ns[$1]}")
  ip -n "${ns[$1]}" link set lo up
  ip netns exec "${ns[$1]}" "$trickle" $((4 * seconds + 120)) "$rate" >/dev/null 2>&1 &
  pids+=($!)
}
for name in first second floor ifstat nload; do namespace $name; done

icon_of() {  # icon_of PID: the tray icon window of that program, once it is docked
  local w
  for w in $(windows_of --onlyvisible --all --pid "$1"); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Wirewatch ] || { echo "$w"; return 0; }
  done
  return 1
}
window_of() {  # window_of PID [--onlyvisible]: its window
  local w
  for w in $(windows_of "${@:2}" --all --pid "$1"); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Wirewatch ] && { echo "$w"; return 0; }
  done
  return 1
}
now_ns() { date +%s%N; }
gone() { ! icon_of "$1" >/dev/null; }
hidden_now() { ! window_of "$1" --onlyvisible >/dev/null; }

# start_build NAME: the build in its namespace, with a runtime directory and store of its own;
# how long it took to show its icon is added to started[NAME] (polled: at most one poll late).
declare -A started
start_build() {
  local name=$1 began
  mkdir -p -m 700 "$work/$name"
  began=$(now_ns)
  ip netns exec "${ns[$name]}" env XDG_RUNTIME_DIR="$work/$name" \
    WIREWATCH_REGISTRY="$work/$name/registry.sqlite3" "${program[$name]}" >"$work/$name.log" 2>&1 &
  pid[$name]=$!
  pids+=($!)
  until icon_of "${pid[$name]}" >/dev/null; do
    kill -0 "${pid[$name]}" 2>/dev/null || { cat "$work/$name.log" >&2; exit 1; }
  done
  started[$name]+="$((($(now_ns) - began) / 1000000)) ms "
}
# Each starts twice: with a store it makes, then again, as from a login on.
for name in first second; do
  start_build $name
  kill "${pid[$name]}"
  wait "${pid[$name]}" 2>/dev/null || true
  wait_until 5 gone "${pid[$name]}"
  start_build $name
done

# Named as the monitor's windows are (X resource name and window title), by which they are found.
ip netns exec "${ns[floor]}" "$floor" -name wirewatch >"$work/floor.log" 2>&1 &
pid[floor]=$!
pids+=($!)
wait_until 10 icon_of "${pid[floor]}" >/dev/null || { cat "$work/floor.log" >&2; exit 1; }

start_ifstat() {  # start_ifstat OPTION: ifstat -l or -a, every 500 ms, in its namespace
  [ -z "${pid[ifstat]:-}" ] || kill "${pid[ifstat]}"
  ip netns exec "${ns[ifstat]}" ifstat "$1" 0.5 >/dev/null 2>&1 &
  pid[ifstat]=$!
  pids+=($!)
  ifstat_name="ifstat $1 0.5"
}
start_ifstat -l
# nload draws on a terminal: script(1) gives it one.
TERM=xterm ip netns exec "${ns[nload]}" script -qfc "nload -t 500" /dev/null >/dev/null 2>&1 &
pids+=($!)
nload_of() { pgrep -x nload -P "$(pgrep -d, -P "$1"),$1"; }
wait_until 10 nload_of $! >/dev/null || { echo "nload did not start" >&2; exit 1; }
pid[nload]=$(nload_of $!)

echo "start to icon, with a new store, then with it: first ${started[first]}, second ${started[second]}"
echo "first:  ${program[first]}"
echo "second: ${program[second]}"
echo "floor:  $floor"

# threads_of PID: one line a thread: id, name, on-CPU nanoseconds, time slices.
threads_of() {
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" "$(cut -d' ' -f1,3 "$t/schedstat")"
  done 2>/dev/null
}
rss_anon_of() { awk '/RssAnon/{print $2}' "/proc/$1/status"; }

# tally NAME LABEL: its CPU time and wake-ups between the two samples (per thread for a build,
# with its ratio to the peer's total) into NAME.report; its total into NAME.total.
tally() {
  local name=$1 label=$2 peer=${3:-}
  awk -v label="$label" -v peer="${peer:+$work/$peer.total}" -v out="$work/$name.total" '
    NR == FNR { run[$1] = $3; slices[$1] = $4; next }
    { cpu = ($3 - run[$1]) / 1e9; n = $4 - slices[$1]; total += cpu; wakes += n
      if (n > 0) line[++lines] = sprintf("    %-30s %9.4f %8d", $2, cpu, n) }
    END {
      printf "%.6f\n", total > out
      ratio = ""
      if (peer != "" && (getline base < peer) > 0 && base > 0) ratio = sprintf("%8.2f", total / base)
      printf "  %-32s %9.4f %8d %s\n", label, total, wakes, ratio
      if (peer != "") for (i = 1; i <= lines; i++) print line[i]
    }' "$work/$name.before" "$work/$name.after" >"$work/$name.report"
}

# measure TITLE PEER: all four over SECONDS; for the builds also per thread, and the ratio to
# PEER (ifstat or nload).
measure() {
  local name
  sleep 3  # the window shown or hidden, the links learnt
  for name in "${!pid[@]}"; do threads_of "${pid[$name]}" >"$work/$name.before"; done
  sleep "$seconds"
  for name in "${!pid[@]}"; do threads_of "${pid[$name]}" >"$work/$name.after"; done
  tally ifstat "$ifstat_name"
  tally nload "nload -t 500"
  tally first "first" "$2"
  tally second "second" "$2"
  tally floor "floor" "$2"
  printf '\n%s, %s s:\n  %-32s %9s %8s %8s\n' "$1" "$seconds" "" "cpu (s)" "wake-ups" "ratio"
  cat "$work"/{first,second,floor,ifstat,nload}.report
}

show() {  # show NAME: a double click on its icon, until its window is there
  xdotool mousemove --window "$(icon_of "${pid[$1]}")" 8 8 click --repeat 2 --delay 120 1
  wait_until 5 window_of "${pid[$1]}" --onlyvisible >/dev/null || fail "$1: the window did not show"
}
hide() {  # hide NAME: a click on the Bytes label beside the received total
  xdotool mousemove --window "$(window_of "${pid[$1]}")" 145 139 click 1
  wait_until 5 hidden_now "${pid[$1]}" || fail "$1: the window did not hide"
}
memory() {
  echo "  private memory (RssAnon): first $(rss_anon_of "${pid[first]}") kB, second $(rss_anon_of "${pid[second]}") kB, floor $(rss_anon_of "${pid[floor]}") kB"
}

measure "hidden, loopback only" ifstat
memory
show floor
show first
show second
measure "shown, loopback only" nload
[ "$pairs" -gt 0 ] || exit 0

links=""
# Up, as containers' veths are: a link that is down passes nothing, and a reader may skip it.
for ((i = 0; i < pairs; i++)); do
  links+="link add fp${i}a type veth peer name fp${i}b"$'\n'
  links+="link set fp${i}a up"$'\n'"link set fp${i}b up"$'\n'
done
for name in first second floor ifstat nload; do ip -n "${ns[$name]}" -batch - <<<"$links"; done
start_ifstat -a
hide second  # shown last, so in front of the first's window, which stands at the same place
hide first
hide floor
measure "hidden, $((2 * pairs)) links and loopback" ifstat
memory
show floor
show first
show second
measure "shown, $((2 * pairs)) links and loopback" nload
