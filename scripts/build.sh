#!/usr/bin/env bash
# scripts/build.sh PRESET [cmake options...]: configures build/PRESET with that preset of
# CMakePresets.json (release, asan, win32, win64; build/PRESET names it too) and the options,
# and builds it on WIREWATCH_JOBS cores (default: all). A Windows build lists its gtest cases
# under Wine as it builds, in a Wine session of its own that ends with the build.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1#build/}
shift
dir=build/$preset
cmake --preset "$preset" "$@" >/dev/null
build=(cmake --build --preset "$preset" -j "${WIREWATCH_JOBS:-$(nproc)}")
[ -x "$dir/wine-run.sh" ] || exec "${build[@]}"
source scripts/wine.sh
trap wine_stop EXIT
wine_session "$(sed -n 's/^WIREWATCH_WINEPREFIX:PATH=//p' "$dir/CMakeCache.txt")" "$dir/wine-run.sh"
"${build[@]}"
