#!/usr/bin/env bash
# Draws the five 32 x 32 notification-icon pictures into resources/ICON/1.png ... 5.png: two
# overlapping computer screens, the rear one upper right, the front one lower left.
#   1 both dark   2 rear lit   3 front lit   4 both lit   5 both dark with a red cross
# and, from picture 4, the application's icon for the icon theme at the usual sizes into
# packaging/icons/wirewatch-SIZE.png.
# Needs ImageMagick (convert). Output is deterministic: run it again after changing a colour.
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/ICON
mkdir -p "$out"

outline='#202020'
case_fill='#c8c8c8'
case_shade='#808080'
dark='#10283c'
lit='#3cf0ff'
glare='#c8ffff'

# screen X0 Y0 GLASS: appends to `args` a monitor whose case starts at (X0, Y0), 18 x 14
# pixels, with its stand below.
screen() {
  local x=$1 y=$2 glass=$3
  local x1=$((x + 17)) y1=$((y + 13))
  local gx0=$((x + 2)) gy0=$((y + 2)) gx1=$((x + 15)) gy1=$((y + 10))
  local sx0=$((x + 6)) sx1=$((x + 11)) sy=$((y1 + 1)) by=$((y1 + 3))
  args+=(-fill "$case_fill" -stroke "$outline" -draw "rectangle $x,$y $x1,$y1"
    -fill "$case_shade" -stroke none -draw "rectangle $((x + 1)),$((y1 - 1)) $((x1 - 1)),$((y1 - 1))"
    -fill "$glass" -stroke "$outline" -draw "rectangle $gx0,$gy0 $gx1,$gy1"
    -fill "$case_shade" -stroke "$outline" -draw "rectangle $sx0,$sy $sx1,$((by - 1))"
    -fill "$case_fill" -stroke "$outline" -draw "rectangle $((x + 3)),$by $((x + 14)),$((by + 1))")
  if [ "$glass" = "$lit" ]; then
    args+=(-stroke "$glare" -draw "line $((gx0 + 2)),$((gy0 + 2)) $((gx0 + 5)),$((gy0 + 2))"
      -draw "line $((gx0 + 2)),$((gy0 + 3)) $((gx0 + 3)),$((gy0 + 3))")
  fi
}

# picture NAME REAR FRONT [cross]
picture() {
  local name=$1 rear=$2 front=$3 cross=${4:-}
  args=()
  screen 13 1 "$rear"
  screen 1 12 "$front"
  if [ -n "$cross" ]; then
    args+=(-fill none -stroke '#600000' -strokewidth 5 -draw "line 5,5 26,26" -draw "line 26,5 5,26"
      -stroke '#ff2020' -strokewidth 3 -draw "line 5,5 26,26" -draw "line 26,5 5,26")
  fi
  convert -size 32x32 xc:none +antialias -strokewidth 1 "${args[@]}" \
    -define png:exclude-chunks=date,time -strip "PNG32:$out/$name.png"
}

picture 1 "$dark" "$dark"
picture 2 "$lit" "$dark"
picture 3 "$dark" "$lit"
picture 4 "$lit" "$lit"
picture 5 "$dark" "$dark" cross

# Whole multiples of 32 keep every pixel square and sharp; the other sizes are area averages of
# the largest one, so that no line of the picture drops out.
apps=packaging/icons
mkdir -p "$apps"
png=(-define png:exclude-chunks=date,time -strip)
for size in 16 22 24 32 48 64 128 256; do
  if [ $((size % 32)) -eq 0 ]; then
    convert "$out/4.png" -filter point -resize "${size}x$size" "${png[@]}" "PNG32:$apps/wirewatch-$size.png"
  else
    convert "$out/4.png" -filter point -resize 256x256 -filter box -resize "${size}x$size" \
      "${png[@]}" "PNG32:$apps/wirewatch-$size.png"
  fi
done
