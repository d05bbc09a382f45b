#!/usr/bin/env bash
# Installs what is missing, builds and starts the monitor. On a machine without a display it
# starts a private X server with a tray host, shows the window once through the icon, and saves
# a screenshot of that screen every few seconds (SCREENSHOT, default screenshots/wirewatch.png)
# until interrupted; then it stops everything it started.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
scripts/deps.sh
# Only the program is built, without the tests and benchmarks, whose libraries the run list
# leaves out; a tree that is already configured (by scripts/test.sh, say) keeps its options,
# and one that is up to date costs nothing.
[ -f build/release/build.ninja ] ||
  cmake --preset release -DWIREWATCH_TESTS=OFF -DWIREWATCH_BENCH=OFF >/dev/null
cmake --build --preset release --target wirewatch -j "$(nproc)" >/dev/null
bin=build/release/app/wirewatch

if has_display; then
  exec "$bin"
fi

trap 'exit 130' INT TERM
source scripts/desktop.sh
desktop_start
shot=${SCREENSHOT:-screenshots/wirewatch.png}
mkdir -p "$(dirname "$shot")"
monitor="" sleeper=""
stop() {
  local pid
  for pid in $monitor $sleeper; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$shot.tmp.png"
  desktop_stop
}
trap stop EXIT
"$bin" &
monitor=$!

# The screenshots' waits are sleeps in the background, so that a signal is handled at once.
pause() {
  sleep "$1" &
  sleeper=$!
  wait "$sleeper"
}

icon_shown() { [ -n "$(first_icon)" ]; }
if wait_until 10 icon_shown; then
  double_click_icon || true
  wait_until 5 main_visible || true
else
  echo "run.sh: the tray icon did not appear" >&2
fi
echo "Wirewatch runs on private display $DISPLAY; a screenshot goes to $shot every 5 s. Ctrl-C stops."
while kill -0 "$monitor" 2>/dev/null; do
  import -window root "$shot.tmp.png" 2>/dev/null && mv -f "$shot.tmp.png" "$shot"
  pause 5
done
