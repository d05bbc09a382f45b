#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and integration suites, then
# the same suites under AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows
# executables of both bitnesses and their suites under Wine. ctest starts and stops the private
# desktop and the Wine sessions that tests need (their fixtures, tests/CMakeLists.txt).
# WIREWATCH_JOBS caps the parallel jobs of the builds and the test runs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
export WIREWATCH_JOBS=${WIREWATCH_JOBS:-$(nproc)}
for preset in release asan win32 win64; do
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$WIREWATCH_JOBS"
done
