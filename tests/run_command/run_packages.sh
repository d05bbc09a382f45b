#!/usr/bin/env bash
# run_packages.sh SOURCE_DIR: what the README's run command would install on a machine that has
# nothing yet, and all that those packages pull in, holds no package that only the tests need
# (scripts/packages-test.txt), no other architecture, no desktop session and no Wine. The command
# runs with dpkg and apt stubbed (it sees no package installed and its install is only
# recorded), and apt works out the closure of what it asked for over an empty system.
set -u
src=$1
# shellcheck source=../../scripts/lib.sh
source "$src/scripts/lib.sh"
[ -n "$(apt-cache policy qt6-base-dev 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v none)" ] ||
  skip "apt has no package lists"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# dpkg-query knows no package; dpkg and apt-get record what they are asked and change nothing;
# the install fails, which ends the run command there.
stub() {
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n%s\n' "$1" "$work" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stub dpkg-query 'exit 1'
stub dpkg 'exit 0'
stub apt-get 'case " $* " in *" install "*) exit 100 ;; esac; exit 0'
stub sudo 'exec "$@"'
PATH=$work/bin:$PATH bash "$src/scripts/run.sh" </dev/null >"$work/run.log" 2>&1 &&
  fail "the run command went on past a failed install: $(tail -n 5 "$work/run.log")"
grep -q '^apt-get\( .*\)\? install ' "$work/calls" ||
  fail "the run command installed nothing: $(cat "$work/calls" "$work/run.log")"
! grep '^dpkg --add-architecture' "$work/calls" ||
  fail "the run command adds an architecture: $(grep '^dpkg --add' "$work/calls")"
read -r -a asked < <(sed -n 's/^apt-get.* install -y -qq --no-install-recommends //p' "$work/calls")
[ ${#asked[@]} -gt 0 ] || fail "no packages in the install: $(grep '^apt-get' "$work/calls")"

# The closure, as apt installs it on a system with nothing (essentials included), without the
# recommended packages, as scripts/deps.sh asks.
: >"$work/status"
closure=$(apt-get -s install --no-install-recommends -o Dir::State::status="$work/status" \
  "${asked[@]}" 2>&1) || fail "apt cannot install the run list: $(tail -n 5 <<<"$closure")"
mapfile -t pulled < <(awk '/^Inst /{print $2}' <<<"$closure" | sort -u)
mapfile -t test_only < <(grep -v -E '^\s*(#|$)' "$src/scripts/packages-test.txt" | sed 's/:.*//' |
  sort -u)
bad=$(comm -12 <(printf '%s\n' "${pulled[@]}") <(printf '%s\n' "${test_only[@]}"))
[ -z "$bad" ] || fail "the run list pulls in test-only packages: $(echo $bad)"
# Whatever the test list's packages are called, these mark a desktop session or Wine.
bad=$(printf '%s\n' "${pulled[@]}" | grep -E ':i386$|^wine|^libwine|^gnome-shell|^mutter|^plasma-|^kwin|^sway$|^xwayland$|^xfce4-panel$' || true)
[ -z "$bad" ] || fail "the run list pulls in a desktop session or Wine: $(echo $bad)"
ok "the run command installs ${#asked[@]} packages, ${#pulled[@]} with all they need on an empty system; none is the tests' alone, a desktop session or Wine"
