#!/usr/bin/env bash
# fixture.sh COMMAND DIR ...: the private desktop and a build's Wine session as ctest fixtures
# (tests/CMakeLists.txt), and the launcher of the tests that use them. A setup is a test of its
# own, and ctest hands nothing from one test to another: the setup writes what it started to
# DIR, where the launcher finds the display and the cleanup the processes to stop.
#   desktop-start DIR               Xvfb and trayer on a free display (DIR/desktop.env); where
#                                   one does not start, what it said, and once more elsewhere
#   wine-start DIR WINE_RUN PREFIX  a persistent wineserver on PREFIX, its services on that
#                                   display (DIR/wine.env)
#   stop DIR desktop|wine           ends what that setup started, by PID
#   run DIR PROGRAM [ARGS...]       PROGRAM on the desktop, when one was started; else as it is
set -euo pipefail
command=$1 dir=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

if [ "$command" = run ]; then
  # shellcheck source=/dev/null
  [ ! -r "$dir/desktop.env" ] || source "$dir/desktop.env"
  exec "$@"
fi

# shellcheck source=../../scripts/desktop.sh
source "$here/../../scripts/desktop.sh"
# shellcheck source=../../scripts/wine.sh
source "$here/../../scripts/wine.sh"

# started PID...: "PID:START" for each process, START being when it began (clock ticks since
# boot), which tells it from a later process given the same PID. A state file outlives its
# processes when ctest is interrupted before the cleanup, and their PIDs may be reused since.
started() {
  local pid stat fields
  for pid in "$@"; do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    read -r -a fields <<<"${stat##*) }"
    echo "$pid:${fields[19]}"
  done
}
# still_ours PID...: those of the PIDs that still name what the setup started (in `recorded`).
still_ours() {
  local pid
  for pid in "$@"; do
    [[ " ${recorded[*]} " == *" $(started "$pid") "* ]] && echo "$pid"
  done
  return 0
}
# record VAR...: the state file's lines, the arrays VAR and when their processes began.
record() {
  local -n pids=$1
  mapfile -t recorded < <(started "${pids[@]}")
  declare -p "$@" recorded
}

# stop KIND: ends what the setup of KIND (desktop or wine) recorded, and forgets it.
stop() {
  local state=$dir/$1.env
  [ -r "$state" ] || return 0
  local recorded=()
  # shellcheck source=/dev/null
  source "$state"
  mapfile -t desktop_pids < <(still_ours "${desktop_pids[@]}")
  mapfile -t wine_server_pids < <(still_ours "${wine_server_pids[@]}")
  wine_stop
  desktop_stop
  rm -f "$state"
}

case $command in
desktop-start)
  stop desktop
  mkdir -p "$dir"
  desktop_x11_tray </dev/null || exit 1
  {
    record desktop_pids desktop_logs
    echo "export DISPLAY=$DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"
  } >"$dir/desktop.env"
  # The desktop as the tests see it, through the launcher: else they would all skip.
  env -u DISPLAY bash "$0" run "$dir" bash -c "source '$here/../../scripts/lib.sh' && has_desktop" ||
    { echo "the launcher does not reach the desktop on $DISPLAY" >&2; stop desktop; exit 1; }
  echo "desktop on $DISPLAY: Xvfb and trayer (PIDs ${desktop_pids[*]})"
  ;;
wine-start)
  wine_run=$1 prefix=$2
  stop wine
  # shellcheck source=/dev/null
  source "$dir/desktop.env" || { echo "no desktop: its fixture did not start it" >&2; exit 1; }
  wine_session "$prefix" "$wine_run"
  record wine_server_pids wine_prefixes >"$dir/wine.env"
  echo "Wine session on $prefix, on $DISPLAY (wineserver PID ${wine_server_pids[*]})"
  ;;
stop) stop "$1" ;;
*) echo "fixture.sh: unknown command $command" >&2; exit 2 ;;
esac
