#!/usr/bin/env bash
# bench/wine_footprint.sh [SECONDS [BYTES_PER_SECOND]]: one run, side by side, of the monitor hidden for SECONDS
# (default 60): the Linux build and both Windows builds under Wine, each Windows one in a Wine
# session of its own. For each: private memory at the end (Private_Clean + Private_Dirty of
# /proc/PID/smaps_rollup) and on-CPU time over the interval, for a Windows build also its
# whole Wine session's (its wineserver, Explorer with the tray, the device services), which
# serves its calls into the system. Then the executables' sizes, as built
# and stripped. Needs build/release, build/win32 and build/win64 (scripts/test.sh makes them);
# as root all run in one private network namespace with a steady loopback trickle (20000 bytes
# a second, or BYTES_PER_SECOND; 0 for none), so that runs compare. Without a display it starts a private X server with a tray host.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
rate=${2:-20000}
linux=build/release/app/wirewatch
trickle=build/release/tests/e2e/loopback_traffic
for f in $linux build/win32/app/wirewatch.exe build/win64/app/wirewatch.exe; do
  [ -e "$f" ] || { echo "build first: $f (scripts/test.sh)" >&2; exit 1; }
done
source scripts/desktop.sh
[ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 || desktop_start
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work WIREWATCH_REGISTRY=$work/registry.sqlite3
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cpu_of() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END{printf "%.4f", ns / 1e9}'; }
private_of() { awk '/^Private_(Clean|Dirty)/{kb += $2} END{print kb}' "/proc/$1/smaps_rollup"; }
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
sum_cpu() { local p t=0; for p in "$@"; do t=$(awk -v a="$t" -v b="$(cpu_of "$p" 2>/dev/null || echo 0)" 'BEGIN{print a + b}'); done; echo "$t"; }
sum_private() { local p t=0; for p in "$@"; do t=$((t + $(private_of "$p" 2>/dev/null || echo 0))); done; echo "$t"; }

pids=()
prefixes=()
ns=""
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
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
for bits in win32 win64; do
  prefix=$PWD/build/$bits/e2e-wineprefix
  prefixes+=("$prefix")
  WINEPREFIX=$prefix "${run[@]}" build/$bits/wine-run.sh cmd.exe /c exit >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix "${run[@]}" wineserver -p </dev/null >/dev/null 2>&1 || true  # kept up
  WINEPREFIX=$prefix "${run[@]}" wine build/$bits/app/wirewatch.exe </dev/null >/dev/null 2>&1 &
  pids+=($!)
done
sleep 5  # start-up done, window hidden
declare -A session
for bits in win32 win64; do
  prefix=$PWD/build/$bits/e2e-wineprefix
  exe_pid[$bits]=$(program_of "$prefix" 'wirewatch\.exe')
  server_pid[$bits]=$(server_of "$prefix")
  session[$bits]=$(session_of "$prefix" | tr '\n' ' ')
  [ -n "${exe_pid[$bits]}" ] || { echo "wirewatch.exe of $bits did not start" >&2; exit 1; }
done

declare -A c0
c0[linux]=$(cpu_of $linux_pid)
for bits in win32 win64; do
  c0[$bits]=$(cpu_of "${exe_pid[$bits]}")
  c0[$bits.server]=$(cpu_of "${server_pid[$bits]}")
  c0[$bits.session]=$(sum_cpu ${session[$bits]})
done
sleep "$seconds"
delta() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.3f", b - a}'; }
echo "hidden for $seconds s, one run:"
printf '%-28s cpu %7s s   private %6d kB\n' "Linux (Qt)" \
  "$(delta "${c0[linux]}" "$(cpu_of $linux_pid)")" "$(private_of $linux_pid)"
for bits in win32 win64; do
  program=$(delta "${c0[$bits]}" "$(cpu_of "${exe_pid[$bits]}")")
  server=$(delta "${c0[$bits.server]}" "$(cpu_of "${server_pid[$bits]}")")
  all=$(delta "${c0[$bits.session]}" "$(sum_cpu ${session[$bits]})")
  printf '%-28s cpu %7s s   private %6d kB\n' "Windows $bits under Wine" "$program" \
    "$(private_of "${exe_pid[$bits]}")"
  printf '%-28s cpu %7s s   private %6d kB   (wineserver cpu %s s)\n' \
    "  its whole Wine session" "$all" "$(sum_private ${session[$bits]})" "$server"
done
echo "sizes (bytes, as built / stripped):"
for f in $linux build/win32/app/wirewatch.exe build/win64/app/wirewatch.exe \
         build/win32/devcon/devcon.exe build/win64/devcon/devcon.exe; do
  case $f in
    build/win32/*) strip=i686-w64-mingw32-strip ;;
    build/win64/*) strip=x86_64-w64-mingw32-strip ;;
    *) strip=strip ;;
  esac
  $strip -o "$work/stripped" "$f"
  printf '  %-34s %9d / %9d\n' "$f" "$(stat -c %s "$f")" "$(stat -c %s "$work/stripped")"
done
