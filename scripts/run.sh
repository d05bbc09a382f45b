#!/usr/bin/env bash
# Installs what is missing, builds and starts the monitor. On a machine without a display it
# starts a private X server with a tray host, shows the window once through the icon, and saves
# a screenshot of that screen every few seconds (SCREENSHOT, default screenshots/wirewatch.png)
# until interrupted; then it stops everything it started.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
bin=build/release/app/wirewatch

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$bin"
fi

source scripts/desktop.sh
desktop_start
shot=${SCREENSHOT:-screenshots/wirewatch.png}
mkdir -p "$(dirname "$shot")"
"$bin" &
monitor=$!
stop() {
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  desktop_stop
}
trap stop EXIT
trap 'exit 130' INT TERM

icon=""
for _ in $(seq 100); do
  # xdotool exits 1 while no window matches yet.
  icon=$( (xdotool search --onlyvisible --classname '^wirewatch$' 2>/dev/null || true) |
    while read -r w; do [ "$(xdotool getwindowname "$w")" = Wirewatch ] || echo "$w"; done |
    head -n 1)
  [ -n "$icon" ] && break
  sleep 0.1
done
if [ -n "$icon" ]; then
  xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 120 1
else
  echo "run.sh: the tray icon did not appear" >&2
fi
echo "Wirewatch runs on private display $DISPLAY; a screenshot goes to $shot every 5 s. Ctrl-C stops."
while kill -0 "$monitor" 2>/dev/null; do
  import -window root "$shot.tmp.png" 2>/dev/null && mv -f "$shot.tmp.png" "$shot"
  sleep 5
done
