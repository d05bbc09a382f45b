#!/usr/bin/env bash
# Installs what is missing and builds the Windows executables of both bitnesses, with MinGW-w64,
# into build/win32 (i686) and build/win64 (x86_64). Their tests are listed under Wine as they
# are built; scripts/test.sh runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh win32
scripts/build.sh win64
