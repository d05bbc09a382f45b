#!/bin/sh
# png-to-ico.sh OUT.ico IN.png...: wraps PNG pictures, one of each size, into an icon file of as
# many images (the PNG-in-ICO form that Windows reads since Vista, and Wine too), so that Windows
# takes the one of the size it draws instead of scaling another.
set -e
out=$1
shift
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
byte() { printf "\\$(printf %03o $(($1 & 255)))"; }
# A PNG's width and height are the big-endian words at bytes 16 and 20 of its header.
be32_at() { od -An -tu1 -j "$2" -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }
{
  le16 0; le16 1; le16 $#                   # ICONDIR: reserved, type 1 (icon), image count
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    w=$(be32_at "$png" 16) h=$(be32_at "$png" 20) size=$(wc -c <"$png")
    byte "$w"; byte "$h"                    # 256 is written as 0
    printf '\000\000'; le16 1; le16 32      # no palette, reserved, 1 plane, 32 bits per pixel
    le32 "$size"; le32 "$offset"            # bytes of the image, and where it starts
    offset=$((offset + size))
  done
  cat "$@"
} >"$out.tmp"
mv "$out.tmp" "$out"
