#!/usr/bin/env bash
# run_command.sh CASE SOURCE_DIR: the README's run command, scripts/run.sh, started as a new user
# would start it: from a clean environment, in a session of its own.
#   no_display  without DISPLAY: a screenshot that shows the window within a bounded time, then
#               SIGINT to the script stops it and everything it started
#   ctrl_c      the same, with SIGINT to the whole process group, as a terminal's Ctrl-C sends
#   display     with DISPLAY naming the test's X server: the script becomes the monitor and
#               starts nothing else
#   clean_clone no_display from a fresh clone of the tree, whose build/release the command
#               configures and builds itself, as on a newcomer's first run
set -u
case_name=$1 src=$2
# shellcheck source=../../scripts/lib.sh
source "$src/scripts/lib.sh"

work=$(mktemp -d)
token=run-command-$$-$RANDOM
cleanup() {
  local pid _
  while read -r pid _; do kill "$pid" 2>/dev/null; done < <(tagged_processes "$token")
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run" "$work/home"

# start_run_command VAR [NAME=VALUE...]: starts scripts/run.sh; its PID goes to VAR. A command
# started in the background ignores SIGINT; one typed at a terminal does not.
start_run_command() {
  local var=$1
  shift
  setsid env -i --default-signal=INT PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$work/home" USER="$(id -un)" LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/run" \
    WIREWATCH_TEST_TOKEN="$token" "$@" "$run_src/scripts/run.sh" </dev/null >"$work/out.log" 2>&1 &
  printf -v "$var" %s "$!"
}

# shows_window PNG: the panel's colour, 0,0,64, fills much of the screen's bottom-right corner
# (the panel is 161 x 85 pixels at 96 DPI, less its labels).
panel_pixels() {
  convert "$1" -gravity SouthEast -crop 256x256+0+0 +repage -fill white +opaque '#000040' \
    -fill black -opaque '#000040' -negate -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
shows_window() {
  [ -s "$1" ] || return 1
  panel=$(panel_pixels "$1")
  [ "${panel:-0}" -ge 5000 ]
}

without_display() {  # without_display SIGNAL-TARGET [SECONDS]
  local shot=$work/screenshots/wirewatch.png bound=${2:-120}
  start_run_command pid SCREENSHOT="$shot"
  wait_until "$bound" shows_window "$shot" ||
    fail "no screenshot with the window within $bound s (panel pixels ${panel:-none}; log: $(cat "$work/out.log"))"
  ok "a screenshot shows the window ($panel panel pixels in the bottom-right corner)"

  started=$(tagged_processes "$token")
  for command in Xvfb trayer wirewatch; do
    grep -qw "$command" <<<"$started" || fail "no $command among the started processes: $started"
  done
  kill -INT "$1$pid"
  wait_until 10 exited "$pid" || fail "SIGINT did not stop the command"
  wait "$pid"
  status=$?
  [ $status -eq 130 ] || fail "exit status after SIGINT: expected 130, got $status"
  wait_until 5 none_tagged "$token" || fail "left running after SIGINT: $(tagged_processes "$token")"
  ok "SIGINT stops the command and all it started: $(echo $started)"
}

run_src=$src
case $case_name in
no_display) without_display "" ;;
clean_clone)
  git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || skip "not a git checkout"
  git clone -q "$src" "$work/clone" || fail "git clone $src failed"
  run_src=$work/clone
  # The build of the program alone, on however many cores the machine has, comes first.
  without_display "" 900
  [ -x "$work/clone/build/release/app/wirewatch" ] && [ ! -e "$work/clone/build/release/tests" ] ||
    fail "the clone's build/release: $(ls "$work/clone/build/release" 2>&1)"
  ok "the clone built the program alone, without the tests"
  ;;
ctrl_c) without_display - ;;
display)
  has_desktop || skip "no X display with a tray host"
  start_run_command pid DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  bin=$(realpath "$src/build/release/app/wirewatch")
  became_monitor() { [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin" ]; }
  wait_until 60 became_monitor || fail "the command did not become the monitor (log: $(cat "$work/out.log"))"
  wait_until 10 has_icons 1 wirewatch || fail "no icon on $DISPLAY (icons: $(icon_count wirewatch))"
  ok "the command became the monitor on $DISPLAY, with its icon"
  started=$(tagged_processes "$token")
  [ "$started" = "$pid wirewatch" ] || fail "started beside the monitor: $started"
  ok "nothing else was started"
  kill -INT "$pid"
  wait_until 10 exited "$pid" || fail "SIGINT did not end the monitor"
  ;;
*) fail "unknown case $case_name" ;;
esac
