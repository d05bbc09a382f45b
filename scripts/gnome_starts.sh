#!/usr/bin/env bash
# scripts/gnome_starts.sh [STARTS] [x11|wayland]: the program starts STARTS times (20) in a row on
# GNOME Shell with the AppIndicator extension, in turn before and after the extension, with every
# core busy; each time its icon must be in the top bar within 5 s of both being up and stay. The
# end-to-end case gnome_starts of the test command does two of these starts. Needs a build
# (build/release, or WIREWATCH_BIN) and the desktop packages of scripts/packages-test.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${WIREWATCH_BIN:-build/release/app/wirewatch}
[ -x "$bin" ] || { echo "no program at $bin: build first (scripts/build.sh release)" >&2; exit 1; }
export WIREWATCH_GNOME_STARTS=${1:-20} WIREWATCH_GNOME_MODE=${2:-x11}
exec bash tests/e2e/hosts.sh gnome_starts "$(realpath "$bin")" /bin/false /bin/false
