#!/usr/bin/env bash
# command_line_wine.sh CASE WIREWATCH_EXE WINE_RUN: wirewatch.exe's words under Wine.
#   answers     --help and --version into the standard output it was given, status 0
#   refusals    anything else: the complaint and where to read more into standard error, status 2
#   no_display  no display for its window: a message into standard error and status 1, not an
#               uncaught exception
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
  run -- --version
  expect --version 0
  [[ "$(head -n 1 "$work/out.txt")" == "wirewatch "[0-9]* ]] || fail "--version printed: $(cat "$work/out.txt")"
  ok "--help and --version answer into standard output with status 0"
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
/?|wirewatch: unknown argument "/?"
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
*) fail "unknown case $case_name" ;;
esac
