#!/usr/bin/env bash
# Installs what is missing, builds and starts the monitor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/release/app/wirewatch
