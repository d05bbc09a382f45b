#!/usr/bin/env bash
# bench/wine_footprint.sh [-b BEFORE] [SECONDS [BYTES_PER_SECOND]]: one run, side by side, of the monitor hidden for SECONDS
# (default 60): the Linux build and both Windows builds under Wine, each Windows one in a Wine
# session of its own beside its floor, tray_floor.exe (bench/windows/): the least a tray monitor
# does on Windows, the two GetIfTable calls and a Shell_NotifyIconA modify when the picture
# changes, on a 500 ms timer. For each: private memory at the end (Private_Clean + Private_Dirty
# of /proc/PID/smaps_rollup), on-CPU time and wake-ups (scheduler slices) over the interval, the
# ratio of wirewatch.exe to its floor, and apart from both the session's own Wine processes (its
# wineserver, Explorer with the tray, the device services), which serve their calls into the
# system. Then the executables' sizes, as built
# and stripped. Needs build/release, build/win32 and build/win64 (scripts/test.sh makes them);
# as root all run in one private network namespace with a steady loopback trickle (20000 bytes
# a second, or BYTES_PER_SECOND; 0 for none), so that runs compare. Without a display it starts a private X server with a tray host.
# With -b, the wirewatch.exe of another tree's builds (BEFORE/build/win32 and win64, say the one
# before a change) runs too, in two more sessions beside a floor of its own, on this tree's test
# prefixes (build/BITS/wineprefix), so that before and after compare in one run.
set -euo pipefail
before=""
while getopts b: option; do
  case $option in
    b) before=$(cd "$OPTARG" && pwd) ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
cd "$(dirname "$0")/.."
seconds=${1:-60}
rate=${2:-20000}
linux=build/release/app/wirewatch
trickle=build/release/tests/e2e/loopback_traffic
# Each Windows session: its bitness, its wirewatch.exe and its prefix.
declare -A sess_bits sess_exe sess_prefix
keys=()
add_session() {
  keys+=("$1")
  sess_bits[$1]=$2
  sess_exe[$1]=$3
  sess_prefix[$1]=$4
}
for bits in win32 win64; do
  add_session $bits $bits build/$bits/app/wirewatch.exe "$PWD/build/$bits/e2e-wineprefix"
done
if [ -n "$before" ]; then
  for bits in win32 win64; do
    add_session "$bits before" $bits "$before/build/$bits/app/wirewatch.exe" "$PWD/build/$bits/wineprefix"
  done
fi
for f in $linux build/win{32,64}/bench/windows/tray_floor.exe "${sess_exe[@]}"; do
  [ -e "$f" ] || { echo "build first: $f (scripts/test.sh)" >&2; exit 1; }
done
source scripts/desktop.sh
has_display || desktop_start
work=$(mktemp -d)
private_session "$work"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# A process of the session may end between two samples (a service's helper): it counts 0.
schedstat_of() { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; }
cpu_of() { schedstat_of "$1" | awk '{ns += $1} END{printf "%.4f", ns / 1e9}'; }
slices_of() { schedstat_of "$1" | awk '{n += $3} END{print n + 0}'; }
private_of() {
  { cat "/proc/$1/smaps_rollup" 2>/dev/null || true; } | awk '/^Private_(Clean|Dirty)/{kb += $2} END{print kb + 0}'
}
# The Unix processes of the Wine session on a prefix: its wineserver and its Windows programs.
session_of() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "WINEPREFIX=$1" && echo "${p#/proc/}"
  done
  return 0
}
# The one of them whose command line names NAME.
program_of() {
  local p
  for p in $(session_of "$1"); do
    tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline" | grep -q "$2" && { echo "$p"; return; }
  done
}
server_of() {
  local p
  for p in $(session_of "$1"); do
    case $(cat "/proc/$p/comm" 2>/dev/null) in wineserver*) echo "$p"; return ;; esac
  done
}
sum_cpu() { local p t=0; for p in "$@"; do t=$(awk -v a="$t" -v b="$(cpu_of "$p")" 'BEGIN{print a + b}'); done; echo "$t"; }
sum_slices() { local p t=0; for p in "$@"; do t=$((t + $(slices_of "$p"))); done; echo "$t"; }
sum_private() { local p t=0; for p in "$@"; do t=$((t + $(private_of "$p"))); done; echo "$t"; }

pids=()
prefixes=()
ns=""
cleanup() {
  local p
  stop_processes "${pids[@]}"
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
  [ -z "$ns" ] || ip netns delete "$ns" 2>/dev/null || true
  rm -rf "$work"
  desktop_stop
}
trap cleanup EXIT

run=()
if [ "$(id -u)" -eq 0 ]; then
  ns=wirewatch-wine-footprint-$$
  ip netns add "$ns"
  ip netns exec "$ns" ip link set lo up
  run=(ip netns exec "$ns")
  if [ -x "$trickle" ] && [ "$rate" -gt 0 ]; then
    "${run[@]}" "$trickle" $((seconds + 30)) "$rate" &
    pids+=($!)
  fi
fi

"${run[@]}" "$linux" &
linux_pid=$!
pids+=($linux_pid)
declare -A exe_pid server_pid
for key in "${keys[@]}"; do
  bits=${sess_bits[$key]}
  prefix=${sess_prefix[$key]}
  prefixes+=("$prefix")
  WINEPREFIX=$prefix "${run[@]}" build/$bits/wine-run.sh cmd.exe /c exit >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix "${run[@]}" wineserver -p </dev/null >/dev/null 2>&1 || true  # kept up
  for exe in "${sess_exe[$key]}" build/$bits/bench/windows/tray_floor.exe; do
    WINEPREFIX=$prefix "${run[@]}" wine "$exe" </dev/null >/dev/null 2>&1 &
    pids+=($!)
  done
done
sleep 5  # start-up done, window hidden
declare -A session floor_pid
for key in "${keys[@]}"; do
  prefix=${sess_prefix[$key]}
  exe_pid[$key]=$(program_of "$prefix" 'wirewatch\.exe')
  floor_pid[$key]=$(program_of "$prefix" 'tray_floor\.exe')
  server_pid[$key]=$(server_of "$prefix")
  session[$key]=$(session_of "$prefix" | tr '\n' ' ')
  [ -n "${exe_pid[$key]}" ] || { echo "wirewatch.exe of $key did not start" >&2; exit 1; }
  [ -n "${floor_pid[$key]}" ] || { echo "tray_floor.exe of $key did not start" >&2; exit 1; }
done

# sample KEY PID...: their CPU time and wake-ups so far, under PHASE.KEY.
declare -A cpu slices
sample() {
  local key=$1
  shift
  cpu[$phase.$key]=$(sum_cpu "$@")
  slices[$phase.$key]=$(sum_slices "$@")
}
sample_all() {
  sample linux $linux_pid
  for key in "${keys[@]}"; do
    sample "$key.exe" "${exe_pid[$key]}"
    sample "$key.floor" "${floor_pid[$key]}"
    sample "$key.server" "${server_pid[$key]}"
    sample "$key.session" ${session[$key]}
  done
}
phase=0; sample_all
sleep "$seconds"
phase=1; sample_all
delta() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.4f", b - a}'; }
cpu_d() { delta "${cpu[0.$1]}" "${cpu[1.$1]}"; }
slices_d() { echo $((${slices[1.$1]} - ${slices[0.$1]})); }
row() {  # row LABEL KEY PRIVATE_KB [NOTE]
  printf '  %-34s %9s %8s %9s  %s\n' "$1" "$(cpu_d "$2")" "$(slices_d "$2")" "$3" "${4:-}"
}
echo "hidden for $seconds s, one run:"
printf '  %-34s %9s %8s %9s\n' "" "cpu (s)" "wake-ups" "private kB"
row "Linux (Qt)" linux "$(private_of $linux_pid)"
for key in "${keys[@]}"; do
  program=$(cpu_d "$key.exe")
  floor=$(cpu_d "$key.floor")
  ratio=$(awk -v a="$program" -v b="$floor" 'BEGIN{if (b > 0) printf "%.2f", a / b}')
  # The session's own: all its processes but the two programs.
  own_cpu=$(awk -v a="$(cpu_d "$key.session")" -v b="$program" -v c="$floor" 'BEGIN{printf "%.4f", a - b - c}')
  own_slices=$(($(slices_d "$key.session") - $(slices_d "$key.exe") - $(slices_d "$key.floor")))
  own_private=$(($(sum_private ${session[$key]}) - $(private_of "${exe_pid[$key]}") - $(private_of "${floor_pid[$key]}")))
  row "$key: wirewatch.exe" "$key.exe" "$(private_of "${exe_pid[$key]}")" "ratio to its floor $ratio"
  row "$key: tray_floor.exe" "$key.floor" "$(private_of "${floor_pid[$key]}")"
  printf '  %-34s %9s %8s %9s  %s\n' "$key: Wine's own processes" "$own_cpu" "$own_slices" \
    "$own_private" "(the wineserver alone $(cpu_d "$key.server") s)"
done
echo "sizes (bytes, as built / stripped):"
for f in $linux build/win{32,64}/app/wirewatch.exe build/win{32,64}/devcon/devcon.exe \
         build/win{32,64}/bench/windows/tray_floor.exe; do
  case $f in
    build/win32/*) strip=i686-w64-mingw32-strip ;;
    build/win64/*) strip=x86_64-w64-mingw32-strip ;;
    *) strip=strip ;;
  esac
  $strip -o "$work/stripped" "$f"
  printf '  %-42s %9d / %9d\n' "$f" "$(stat -c %s "$f")" "$(stat -c %s "$work/stripped")"
done
