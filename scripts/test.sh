#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and integration suites, the
# same suites under AddressSanitizer and UndefinedBehaviorSanitizer, and the end-to-end tests of
# the real program on a private X server with a tray host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIREWATCH_WERROR=ON
ctest --test-dir build/release --output-on-failure -j "$(nproc)"

scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DWIREWATCH_WERROR=ON \
  -DWIREWATCH_SANITIZE=ON -DWIREWATCH_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$(nproc)"
