# shellcheck shell=bash
# Sourced: Wine sessions for the Windows builds. Each build has its own Wine prefix inside its
# build tree (DIR/wineprefix, made on first use by DIR/wine-run.sh, the build's emulator). A
# session is a persistent wineserver on one prefix, which wine_session starts and wine_stop
# ends: by PID, after `wineserver -k` on that prefix alone. scripts/build.sh keeps one for the
# build, whose listing of the gtest cases runs under Wine; the tests run in one that their ctest
# fixture starts (tests/CMakeLists.txt); an end-to-end case has one of its own.
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

wine_server_pids=()
wine_prefixes=()

wine_stop() {
  local prefix
  for prefix in "${wine_prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
  stop_processes "${wine_server_pids[@]}"
  wine_server_pids=()
  wine_prefixes=()
}

wine_listening() { find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null | grep -q .; }

# wine_session PREFIX WINE_RUN: a persistent wineserver for PREFIX (made on first use by
# WINE_RUN, a build's wine-run.sh), whose services, Explorer's notification area among them,
# start on the DISPLAY of this call. A session already serving PREFIX is ended first: its
# services would keep the display they started on.
wine_session() {
  local prefix=$1 run=$2
  mkdir -p "$prefix"
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix WINEDEBUG=-all wineserver -f -p </dev/null >/dev/null 2>&1 &
  wine_server_pids+=($!)
  wine_prefixes+=("$prefix")
  wait_until 5 wine_listening "${wine_server_pids[-1]}" || true
  # The session's services start with its first program and keep that program's output open
  # for as long as the server runs: the first program is this one, whose output goes nowhere,
  # not a test whose output would be read to its end.
  WINEPREFIX=$prefix "$run" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}
