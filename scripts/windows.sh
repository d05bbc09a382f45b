#!/usr/bin/env bash
# Installs what is missing and builds the Windows executables of both bitnesses, with MinGW-w64,
# into build/win32 (i686) and build/win64 (x86_64). Their tests are listed under Wine as they
# are built; scripts/test.sh runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
source scripts/wine.sh
trap wine_stop EXIT
wine_build build/win32 cmake/mingw-i686.cmake
wine_build build/win64 cmake/mingw-x86_64.cmake
