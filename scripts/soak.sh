#!/usr/bin/env bash
# The soak tests at full length: veth pairs added and deleted without pause for a minute while
# the interface table is read every millisecond and every 500 ms, and more than 4 GiB over
# loopback while the table is read every 100 ms. Each runs in a network namespace of its own
# (root needed); figures (reads, links changed, resident memory and open descriptors at start
# and end, bytes over loopback) are printed.
#   SOAK_SECONDS   length of the churn run (default 60; the default test run uses 5)
# Everything the tests print is kept in build/soak/soak-<time>-<pid>.log (and their results in
# the .xml beside it); when a test fails, its tail is printed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "soak.sh: the namespaces need root" >&2; exit 1; }
scripts/deps.sh test
dir=build/release
cmake --preset release >/dev/null
cmake --build --preset release -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target soak_tests
mkdir -p build/soak
log=build/soak/soak-$(date -u +%Y%m%dT%H%M%SZ)-$$.log
status=0
WIREWATCH_SOAK_SECONDS=${SOAK_SECONDS:-60} "$dir/tests/soak/soak_tests" \
  --gtest_output="xml:${log%.log}.xml" 2>&1 | tee "$log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "soak.sh: FAIL (status $status); the last lines of $log:"
  tail -n 60 "$log" | sed 's/^/  | /'
fi
echo "soak.sh: log in $log"
exit "$status"
