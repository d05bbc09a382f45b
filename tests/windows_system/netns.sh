#!/bin/sh
# netns.sh EMULATOR TEST.exe PREFIX: runs the test program in a Wine session of its own (prefix
# PREFIX, created on first use) inside a private network namespace whose only link is loopback,
# and stops that session's wineserver afterwards. Skips (77) without root.
set -eu
emulator=$1 program=$2 prefix=$3
[ "$(id -u)" -eq 0 ] || { echo "needs root for a private network namespace"; exit 77; }
command -v unshare >/dev/null || { echo "unshare is missing"; exit 77; }
exec unshare --net sh -c '
  set -eu
  ip link set lo up
  export WINEPREFIX="$3" WIREWATCH_PRIVATE_NETNS=1
  status=0
  "$1" "$2" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status
' netns "$emulator" "$program" "$prefix"
