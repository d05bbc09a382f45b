#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and integration suites, then
# the same suites under AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows
# executables of both bitnesses and their suites under Wine. Tests that need a real desktop run
# on a private X server with a tray host that this script starts and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
source scripts/desktop.sh
source scripts/wine.sh
desktop_start
trap 'wine_stop; desktop_stop' EXIT

jobs=$(nproc)
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIREWATCH_WERROR=ON \
  -DWIREWATCH_TESTS=ON -DWIREWATCH_BENCH=ON
ctest --test-dir build/release --output-on-failure -j "$jobs"

scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DWIREWATCH_WERROR=ON \
  -DWIREWATCH_SANITIZE=ON -DWIREWATCH_TESTS=ON -DWIREWATCH_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
ctest --test-dir build/asan --output-on-failure -j "$jobs"

wine_suites
