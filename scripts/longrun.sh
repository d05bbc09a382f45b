#!/usr/bin/env bash
# The real program for ten minutes on a private X server with a tray host, in a network
# namespace of its own with loopback traffic flowing, its window shown from the tray icon and
# hidden by a click in turns. Every LONGRUN_SAMPLE seconds it notes the program's resident
# memory, open descriptors, zombie children, threads and CPU time; it fails when, after the
# warm-up, resident memory grows by more than LONGRUN_RSS_KIB over its first value, the
# descriptors grow, a zombie appears, the window does not follow a show or hide, or the
# program ends. Needs root (the namespace).
#   LONGRUN_SECONDS  length of the run (default 600)
#   LONGRUN_WARMUP   seconds before the reference figures are taken (default 60)
#   LONGRUN_SAMPLE   seconds between samples (default 10)
#   LONGRUN_TOGGLE   seconds between a show and the next hide (default 3)
#   LONGRUN_RSS_KIB  allowed growth of resident memory (default 2048)
#   LONGRUN_RATE     loopback traffic in bytes per second (default 1000000)
#   LONGRUN_LOG      where the samples go (default build/longrun/samples-<time>-<pid>.csv)
# The program's own output is kept beside the samples (wirewatch-<time>-<pid>.log); when a check
# fails, or the run ends early, its last lines are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${LONGRUN_SECONDS:-600}
warmup=${LONGRUN_WARMUP:-60}
every=${LONGRUN_SAMPLE:-10}
toggle=${LONGRUN_TOGGLE:-3}
rss_bound=${LONGRUN_RSS_KIB:-2048}
rate=${LONGRUN_RATE:-1000000}
stamp=$(date -u +%Y%m%dT%H%M%SZ)-$$
log=${LONGRUN_LOG:-build/longrun/samples-$stamp.csv}
program_log=$PWD/build/longrun/wirewatch-$stamp.log
[ "$warmup" -lt "$seconds" ] || { echo "longrun.sh: the warm-up must be shorter than the run" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "longrun.sh: the private network namespace needs root" >&2; exit 1; }

scripts/deps.sh test
dir=build/release
cmake --preset release >/dev/null
cmake --build --preset release -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target wirewatch loopback_traffic
bin=$PWD/$dir/app/wirewatch
traffic=$PWD/$dir/tests/e2e/loopback_traffic

source scripts/desktop.sh
desktop_start
work=$(mktemp -d)
private_session "$work"
pids=()
mkdir -p "$(dirname "$program_log")"
# The program's last lines, after a failure: its log outlives the work directory.
evidence() {
  echo "longrun: the last lines of the program's log, $program_log:"
  tail -n 50 "$program_log" 2>/dev/null | sed 's/^/  | /'
  [ -s "$program_log" ] || echo "  (it wrote nothing)"
}
stop() {
  local status=$?
  stop_processes "${pids[@]}"
  desktop_stop
  rm -rf "$work"
  [ "$status" -eq 0 ] || evidence
}
trap stop EXIT

# unshare without --fork and bash's exec keep one PID from here to the program.
unshare --net bash -c 'ip link set lo up && exec "$0"' "$bin" >"$program_log" 2>&1 &
pid=$!
pids+=("$pid")

wait_until 20 has_icons 1 || { echo "longrun.sh: the tray icon did not appear" >&2; exit 1; }
nsenter --net="/proc/$pid/ns/net" "$traffic" $((seconds + 60)) "$rate" &
pids+=("$!")

# show_or_hide: a double click on the icon when the window is hidden, a click on it when shown.
# One that has not taken effect after 5 s is a miss; how much later it did is reported.
toggles=0 missed=0
show_or_hide() {
  local what done_when asked=$SECONDS
  if main_visible; then
    what="a click did not hide the window" done_when=main_hidden
    xdotool mousemove --window "$(main_window)" 145 139 click 1
  else
    what="a double click on the icon did not show the window" done_when=main_visible
    has_icons 1 || { missed=$((missed + 1)); echo "t=$1 s: no tray icon"; return 0; }
    double_click_icon
  fi
  toggles=$((toggles + 1))
  wait_until 5 "$done_when" && return 0
  missed=$((missed + 1))
  if wait_until 25 "$done_when"; then
    echo "t=$1 s: $what within 5 s; it did after $((SECONDS - asked)) s"
  else
    echo "t=$1 s: $what, not even after 30 s"
  fi
}

ticks=$(getconf CLK_TCK)
sample() {  # t rss_kib fds zombies threads cpu_s shown lo_rx_bytes
  local rss fds zombies threads cpu rx shown=0
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
  zombies=$(ps -o stat= --ppid "$pid" | grep -c '^Z' || true)
  cpu=$(awk -v hz="$ticks" '{printf "%.2f", ($14 + $15) / hz}' "/proc/$pid/stat")
  rx=$(awk '$1 == "lo:" {print $2}' "/proc/$pid/net/dev")
  main_visible && shown=1
  echo "$1,$rss,$fds,$zombies,$threads,$cpu,$shown,$rx"
}

mkdir -p "$(dirname "$log")"
echo "t_s,rss_kib,fds,zombies,threads,cpu_s,shown,lo_rx_bytes" >"$log"
start=$SECONDS
failures=()
ref_rss="" ref_fds="" max_rss=0 max_fds=0 max_zombies=0 first="" last=""
next_sample=0 next_toggle=$toggle
while :; do
  t=$((SECONDS - start))
  if ! kill -0 "$pid" 2>/dev/null; then failures+=("the program ended at t=$t s"); break; fi
  if [ "$t" -ge "$next_sample" ]; then
    next_sample=$((next_sample + every))
    last=$(sample "$t")
    echo "$last" >>"$log"
    IFS=, read -r _ rss fds zombies _ <<<"$last"
    [ -n "$first" ] || first=$last
    [ "$zombies" -eq 0 ] || failures+=("$zombies zombie children at t=$t s")
    [ "$zombies" -le "$max_zombies" ] || max_zombies=$zombies
    if [ "$t" -ge "$warmup" ]; then
      [ -n "$ref_rss" ] || { ref_rss=$rss ref_fds=$fds; }
      [ "$rss" -le "$max_rss" ] || max_rss=$rss
      [ "$fds" -le "$max_fds" ] || max_fds=$fds
      [ "$rss" -le $((ref_rss + rss_bound)) ] ||
        failures+=("resident memory $rss KiB at t=$t s, over $ref_rss + $rss_bound KiB")
      [ "$fds" -le "$ref_fds" ] ||
        failures+=("$fds open descriptors at t=$t s, $ref_fds after the warm-up")
    fi
  fi
  [ "$t" -lt "$seconds" ] || break
  if [ "$t" -ge "$next_toggle" ]; then
    next_toggle=$((t + toggle))
    show_or_hide "$t"
  fi
  sleep 0.5
done

IFS=, read -r _ rss0 fds0 _ _ _ _ rx0 <<<"$first"
IFS=, read -r t1 rss1 fds1 _ threads1 cpu1 _ rx1 <<<"$last"
echo "longrun: ${t1} s, $toggles shows and hides ($missed missed), $((rx1 - rx0)) bytes received over loopback"
echo "longrun: RSS ${rss0} KiB at start, ${ref_rss} KiB after the ${warmup} s warm-up, ${rss1} KiB at the end (highest ${max_rss} KiB after the warm-up)"
echo "longrun: open descriptors ${fds0} at start, ${ref_fds} after the warm-up, ${fds1} at the end (highest ${max_fds}); zombies at most ${max_zombies}; ${threads1} threads; CPU ${cpu1} s"
echo "longrun: samples in $log, the program's log in $program_log"
[ "$missed" -eq 0 ] || failures+=("$missed shows or hides did not take effect")
if [ ${#failures[@]} -gt 0 ]; then
  printf 'longrun: FAIL: %s\n' "${failures[@]}"
  exit 1
fi
echo "longrun: ok"
