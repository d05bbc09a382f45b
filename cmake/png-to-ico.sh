#!/bin/sh
# png-to-ico.sh IN.png OUT.ico: wraps one 32 x 32 PNG picture into an icon file of one image
# (the PNG-in-ICO form that Windows reads since Vista, and Wine too).
set -e
size=$(wc -c <"$1")
le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))\\$(printf %03o $(($1 >> 16 & 255)))\\$(printf %03o $(($1 >> 24 & 255)))"; }
{
  printf '\000\000\001\000\001\000'          # ICONDIR: reserved, type 1 (icon), one image
  printf '\040\040\000\000\001\000\040\000'  # 32 x 32, no palette, 1 plane, 32 bits per pixel
  le32 "$size"                               # bytes of the image
  le32 22                                    # where it starts: after these 22 bytes
  cat "$1"
} >"$2.tmp"
mv "$2.tmp" "$2"
