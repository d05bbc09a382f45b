#!/usr/bin/env bash
# command_line_wine.sh CASE WIREWATCH_EXE WINE_RUN: wirewatch.exe's words under Wine.
#   answers     --help (and /?, -?, /help) and --version into the standard output it was given,
#               status 0
#   refusals    anything else: the complaint and where to read more into standard error, status 2
#   no_display  no display for its window: a message into standard error and status 1, not an
#               uncaught exception
#   prompt      typed at an interactive command prompt, "wirewatch" is wirewatch.com, the console
#               twin beside the .exe: its words come before the next prompt, /? among them, and
#               its status reaches %errorlevel%
set -u
case_name=$1 exe=$2 wine_run=$3
# shellcheck source=../../scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run [NAME=VALUE...] -- ARGUMENT...: status in $status, output in out and err
  local settings=()
  while [ "$1" != -- ]; do settings+=("$1"); shift; done
  shift
  env "${settings[@]}" timeout 60 "$wine_run" "$exe" "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
}
expect() {  # expect WHAT STATUS
  [ "$status" -eq "$2" ] ||
    fail "$1: status $status, expected $2; stdout: $(head -c 300 "$work/out.txt"); stderr: $(head -c 300 "$work/err.txt")"
}
usage="Usage: wirewatch [--help | --version]"

case $case_name in
answers)
  run -- --help
  expect --help 0
  [ "$(head -n 1 "$work/out.txt")" = "$usage" ] || fail "--help printed: $(cat "$work/out.txt")"
  grep -q HKEY_LOCAL_MACHINE "$work/out.txt" || fail "--help does not say where it writes: $(cat "$work/out.txt")"
  for help in /? -? /help; do
    run -- "$help"
    expect "$help" 0
    [ "$(head -n 1 "$work/out.txt")" = "$usage" ] || fail "$help printed: $(cat "$work/out.txt")"
  done
  run -- --version
  expect --version 0
  [[ "$(head -n 1 "$work/out.txt")" == "wirewatch "[0-9]* ]] || fail "--version printed: $(cat "$work/out.txt")"
  ok "--help, /? and --version answer into standard output with status 0"
  ;;
refusals)
  long=$(printf 'x%.0s' $(seq 4000))
  while IFS='|' read -r what complaint; do
    eval "arguments=($what)"
    run -- "${arguments[@]}"
    expect "$what" 2
    [ "$(head -n 1 "$work/err.txt")" = "$complaint" ] ||
      fail "$what: the first line said $(head -n 1 "$work/err.txt" | head -c 200), expected: $complaint"
    [ "$(sed -n '2,$p' "$work/err.txt")" = "Try 'wirewatch --help' for more information." ] ||
      fail "$what: not one line and where to read more: $(head -c 300 "$work/err.txt")"
    [ ! -s "$work/out.txt" ] || fail "$what wrote to standard output: $(cat "$work/out.txt")"
  done <<EOF_CASES
--bogus|wirewatch: unknown argument "--bogus"
''|wirewatch: unknown argument ""
a b|wirewatch: unknown argument "a"
/help2|wirewatch: unknown argument "/help2"
"\$long"|wirewatch: unknown argument "$(printf 'x%.0s' $(seq 40))"... (4000 bytes)
EOF_CASES
  ok "one, many, empty and long arguments are refused in one line and status 2"
  ;;
no_display)
  run -u DISPLAY -u WAYLAND_DISPLAY --
  expect "a start without a display" 1
  said="wirewatch: run-time error 5: Invalid procedure call or argument. Its window or its icon could not be made; the program ends."
  grep -qxF "$said" "$work/err.txt" || fail "stderr said: $(cat "$work/err.txt"); expected: $said"
  ok "a window that cannot be made ends the program with a message and status 1"
  ;;
prompt)
  com=${exe%.exe}.com
  [ -f "$com" ] || fail "no console twin beside $exe"
  cd "$(dirname "$exe")" || fail "cannot enter the program's folder"
  timeout 120 python3 "$(dirname "$0")/prompt.py" "$wine_run" \
    'wirewatch --version' 'echo status %errorlevel%' 'wirewatch /?' 'echo status %errorlevel%' \
    'wirewatch -?' 'echo status %errorlevel%' 'wirewatch --bogus' 'echo status %errorlevel%' \
    >"$work/prompt" 2>&1 || fail "the prompt did not come back: $(tail -c 500 "$work/prompt")"
  # One segment per prompt: the line typed, what came before the next prompt, "--".
  segment() { awk -v n="$1" '$0 == "--" {i++; next} i == n - 1' "$work/prompt"; }
  answers() {  # answers N COMMAND FIRST_LINE STATUS
    local got
    got=$(segment "$1")
    [ "$(sed -n 1p <<<"$got")" = "$2" ] || fail "segment $1 is not $2: $got"
    [ "$(sed -n 2p <<<"$got")" = "$3" ] ||
      fail "$2: before the next prompt came $(sed -n 2p <<<"$got"), expected $3"
    [ "$(segment $(($1 + 1)) | sed -n 2p)" = "status $4" ] ||
      fail "$2: %errorlevel% is not $4: $(segment $(($1 + 1)))"
  }
  answers 1 'wirewatch --version' "wirewatch $(sed -n 's/^project(wirewatch VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" 0
  answers 3 'wirewatch /?' "$usage" 0
  answers 5 'wirewatch -?' "$usage" 0
  answers 7 'wirewatch --bogus' 'wirewatch: unknown argument "--bogus"' 2
  wide=$(awk 'length($0) > 79' "$work/prompt")
  [ -z "$wide" ] || fail "lines wider than 79 columns: $wide"
  ok "at a prompt the words come before the next prompt, /? is help, and %errorlevel% is the status"
  ;;
*) fail "unknown case $case_name" ;;
esac
