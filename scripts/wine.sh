# Sourced by scripts/test.sh: the Windows executables of both bitnesses, built with MinGW-w64,
# and their tests run under Wine. Each build has its own Wine prefix inside its build tree
# (DIR/wineprefix, made on first use by DIR/wine-run.sh, the build's emulator), served by a
# persistent wineserver that wine_build starts for that prefix and wine_stop ends: by PID, after
# `wineserver -k` on that prefix alone. Tests that make a Wine session of their own stop it
# themselves.

wine_server_pids=()
wine_prefixes=()

wine_stop() {
  local prefix pid
  for prefix in "${wine_prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
  for pid in "${wine_server_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  wine_server_pids=()
  wine_prefixes=()
}

# wine_build DIR TOOLCHAIN [cmake options...]: configures and builds DIR for Windows; the gtest
# cases are listed under Wine during the build.
wine_build() {
  local dir=$1 toolchain=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DWIREWATCH_WERROR=ON "$@" >/dev/null
  local prefix
  prefix=$(sed -n 's/^WIREWATCH_WINEPREFIX:PATH=//p' "$dir/CMakeCache.txt")
  mkdir -p "$prefix"
  WINEPREFIX=$prefix WINEDEBUG=-all wineserver -f -p &
  wine_server_pids+=($!)
  wine_prefixes+=("$prefix")
  # The session's services start with its first program and keep that program's output open
  # for as long as the server runs: the first program is this one, whose output goes nowhere,
  # not a test whose output ctest would wait on for ever.
  local i
  for i in $(seq 50); do  # listening: its master socket is open
    ls -l "/proc/${wine_server_pids[-1]}/fd" 2>/dev/null | grep -q socket: && break
    sleep 0.1
  done
  "$dir/wine-run.sh" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  cmake --build "$dir" -j "${WIREWATCH_JOBS:-$(nproc)}"
}

# wine_suites: both bitnesses, built and tested one after the other.
wine_suites() {
  local bits
  for bits in i686:win32 x86_64:win64; do
    wine_build "build/${bits#*:}" "cmake/mingw-${bits%:*}.cmake"
    ctest --test-dir "build/${bits#*:}" --output-on-failure -j "${WIREWATCH_JOBS:-$(nproc)}"
  done
}
