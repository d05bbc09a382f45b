#!/usr/bin/env bash
# command_line.sh CASE PROGRAM: the real program's answers to its command line.
#   answers     --help and --version on stdout with status 0, without a display
#   refusals    one, many, empty and very long arguments, and the toolkit's own options: one
#               line and "Try 'wirewatch --help' ..." on stderr and status 2, with neither the store nor the lock touched, even
#               where a display is at hand (the offscreen platform)
#   no_display  no display, or one that nobody serves: one line on stderr and status 1
#   own_words   every line on stderr is the program's: on the offscreen platform without
#               XDG_RUNTIME_DIR, and on an X server that goes away under it
#   one_copy    a second copy of the same user and store ends at once, whatever its environment
#               (with or without XDG_RUNTIME_DIR, another HOME-independent setting); a copy with
#               a store of its own runs beside it
set -u
case_name=$1 program=$2
# shellcheck source=../../scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"

work=$(mktemp -d)
mkdir -m 700 "$work/run"
# The single-instance lock goes to the user's runtime directory or a private one in /tmp, from
# nothing in the environment, named after the store: FNV-1a (64 bits) of its path.
uid=$(id -u)
lock_of() {  # lock_of STORE: the lock file of the copies that keep their settings in STORE
  local path=$1 hash=-3750763034362895579 i byte
  for ((i = 0; i < ${#path}; i++)); do
    printf -v byte %d "'${path:i:1}"
    hash=$(((hash ^ (byte & 255)) * 1099511628211))
  done
  local dir=/tmp/wirewatch-$uid
  [ -O "/run/user/$uid" ] && [ -d "/run/user/$uid" ] && dir=/run/user/$uid
  printf '%s/wirewatch-%016x.lock\n' "$dir" "$hash"
}
lock=$(LC_ALL=C lock_of "$work/store/registry.sqlite3")
new_locks() { [ ! -e "$lock" ] || echo "$lock"; }
trap 'rm -rf "$work" "$lock" "$(LC_ALL=C lock_of "$work/other/registry.sqlite3")"' EXIT

# The sanitizers' settings of the test's own environment (the suppressions among them) go with
# the program into every clean one.
sanitizers=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  [ -z "${!name:-}" ] || sanitizers+=("$name=${!name}")
done

# run NAME=VALUE... -- ARGUMENT...: the program in a clean environment, with its store and lock
# in the test's own place, for 5 s at most; status in $status, output in out and err.
run() {
  local settings=()
  while [ "$1" != -- ]; do settings+=("$1"); shift; done
  shift
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    WIREWATCH_REGISTRY="$work/store/registry.sqlite3" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    "${sanitizers[@]}" "${settings[@]}" timeout 5 "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
}
untouched() {  # untouched WHAT: neither the store nor the lock was made
  [ ! -e "$work/store" ] || fail "$1 made the store: $(ls -la "$work/store")"
  [ -z "$(new_locks)" ] || fail "$1 made the lock: $(new_locks)"
}
expect() {  # expect WHAT STATUS: the status, with what the program said when it differs
  [ "$status" -eq "$2" ] ||
    fail "$1: status $status, expected $2; stdout: $(head -c 300 "$work/out"); stderr: $(head -c 300 "$work/err")"
}

case $case_name in
answers)
  run -- --help
  expect "--help" 0
  [ "$(head -n 1 "$work/out")" = "Usage: wirewatch [--help | --version]" ] ||
    fail "--help printed: $(cat "$work/out")"
  [ ! -s "$work/err" ] || fail "--help wrote to stderr: $(cat "$work/err")"
  run -- --version
  expect "--version" 0
  [ "$(head -n 1 "$work/out")" = "wirewatch $(sed -n 's/^project(wirewatch VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" ] ||
    fail "--version printed: $(cat "$work/out")"
  untouched "--help and --version"
  ok "--help and --version answer on stdout with status 0, without a display"
  ;;
refusals)
  # The fixture sees a monitor that starts: without arguments it makes the store and the lock.
  run QT_QPA_PLATFORM=offscreen -- 
  [ "$status" -eq 124 ] && [ -e "$work/store/registry.sqlite3" ] && [ -n "$(new_locks)" ] ||
    fail "the monitor on the offscreen platform: status $status, stderr $(cat "$work/err")"
  rm -rf "$work/store" "$lock"
  long=$(printf 'x%.0s' $(seq 131071))
  while IFS='|' read -r what complaint; do
    eval "arguments=($what)"
    run QT_QPA_PLATFORM=offscreen -- "${arguments[@]}"
    expect "$what" 2
    [ "$(head -n 1 "$work/err")" = "$complaint" ] ||
      fail "$what: the first line said $(head -n 1 "$work/err" | head -c 200), expected: $complaint"
    [ "$(sed -n '2,$p' "$work/err")" = "Try 'wirewatch --help' for more information." ] ||
      fail "$what: not one line and where to read more: $(head -c 300 "$work/err")"
    [ ! -s "$work/out" ] || fail "$what wrote to stdout: $(cat "$work/out")"
    untouched "$what"
  done <<EOF_CASES
--bogus|wirewatch: unknown argument "--bogus"
''|wirewatch: unknown argument ""
a b c|wirewatch: unknown argument "a"
-platform offscreen|wirewatch: unknown argument "-platform"
--help --version|wirewatch: takes one option at most, not 2
"\$long"|wirewatch: unknown argument "$(printf 'x%.0s' $(seq 40))"... (131071 bytes)
EOF_CASES
  ok "one, many, empty and very long arguments are refused in one line and status 2, store and lock untouched"
  ;;
no_display)
  free=99
  while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
  while IFS='|' read -r settings said; do
    eval "settings=($settings)"
    run "${settings[@]}" --
    expect "${settings[*]:-no display}" 1
    [ "$(cat "$work/err")" = "$said" ] ||
      fail "${settings[*]:-no display}: stderr said: $(cat "$work/err"); expected only: $said"
    untouched "a start without a display"
  done <<EOF_CASES
|wirewatch: cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set (could not connect to display)
DISPLAY=:$free|wirewatch: cannot open display :$free (could not connect to display :$free)
QT_QPA_PLATFORM=xcb DISPLAY=:$free|wirewatch: cannot open display :$free (could not connect to display :$free)
EOF_CASES
  ok "without a display the program says so in one line and ends with status 1"
  ;;
own_words)
  theirs() { grep -v '^wirewatch: ' "$work/err"; }
  run QT_QPA_PLATFORM=offscreen env -u XDG_RUNTIME_DIR --
  [ "$status" -eq 124 ] || fail "on the offscreen platform: status $status, stderr $(cat "$work/err")"
  [ -z "$(theirs)" ] || fail "on the offscreen platform, lines not the program's: $(theirs)"
  rm -f "$lock"
  command -v Xvfb >/dev/null || skip "no Xvfb"
  # shellcheck source=../../scripts/desktop.sh
  source "$(dirname "$0")/../../scripts/desktop.sh"
  desktop_x11 >/dev/null || fail "no X server"
  trap 'desktop_stop; rm -rf "$work" "$lock"' EXIT
  env -i PATH=/usr/bin:/bin HOME="$work/home" WIREWATCH_REGISTRY="$work/store/registry.sqlite3" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DISPLAY="$DISPLAY" "${sanitizers[@]}" \
    timeout 20 "$program" \
    >"$work/out" 2>"$work/err" &
  monitor=$!
  sleep 2
  desktop_stop
  wait_until 10 exited "$monitor" || fail "the program runs on without its X server"
  status=0
  wait "$monitor" || status=$?
  [ "$status" -eq 1 ] || fail "the X server gone: status $status, stderr $(cat "$work/err")"
  [ -z "$(theirs)" ] || fail "the X server gone, lines not the program's: $(theirs)"
  grep -q '^wirewatch: the connection to the X server broke; the program ends' "$work/err" ||
    fail "the X server gone, stderr said: $(cat "$work/err")"
  ok "every line on stderr is the program's, with no XDG_RUNTIME_DIR and when the X server goes"
  ;;
one_copy)
  # The first copy, as a session starts it; the others as other sessions of the same user would.
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    WIREWATCH_REGISTRY="$work/store/registry.sqlite3" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    "${sanitizers[@]}" QT_QPA_PLATFORM=offscreen timeout 30 "$program" >"$work/first.out" 2>&1 &
  first=$!
  locked() { [ -n "$(new_locks)" ]; }
  wait_until 10 locked || fail "the first copy took no lock: $(cat "$work/first.out")"
  mkdir -m 700 "$work/run2"
  while IFS= read -r settings; do
    eval "settings=($settings)"
    run QT_QPA_PLATFORM=offscreen "${settings[@]}" --
    expect "a second copy with ${settings[*]}" 0
    grep -q '^wirewatch: already running for this user' "$work/err" ||
      fail "a second copy with ${settings[*]} said: $(cat "$work/err")"
  done <<'EOF_CASES'
env -u XDG_RUNTIME_DIR
XDG_RUNTIME_DIR="$work/run2"
env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME="$work/config" LANG=de_DE.UTF-8 TMPDIR="$work"
EOF_CASES
  exited "$first" && fail "the first copy ended: $(cat "$work/first.out")"
  ok "a second copy ends with status 0 and says why, with or without XDG_RUNTIME_DIR"
  run QT_QPA_PLATFORM=offscreen WIREWATCH_REGISTRY="$work/other/registry.sqlite3" env -u XDG_RUNTIME_DIR --
  [ "$status" -eq 124 ] || fail "a copy with a store of its own: status $status, stderr $(cat "$work/err")"
  ok "a copy with a store of its own runs beside it"
  stop_processes "$first"
  ;;
*) fail "unknown case $case_name" ;;
esac
