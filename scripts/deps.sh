#!/usr/bin/env bash
# scripts/deps.sh [run|test]: installs the Debian packages that are missing of scripts/packages.txt
# (run, the default: building and running) or of it and scripts/packages-test.txt (test: the
# tests, the benchmarks and the Windows build too). Needs root or sudo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
case ${1:-run} in
run) ;;
test) lists+=("$here/packages-test.txt") ;;
*) echo "usage: scripts/deps.sh [run|test]" >&2; exit 2 ;;
esac
mapfile -t wanted < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# Packages of another architecture (wine32:i386) need it enabled first; the update below then
# fetches its lists.
for p in "${missing[@]}"; do
  arch=${p#*:}
  if [ "$arch" != "$p" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
  fi
done
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
