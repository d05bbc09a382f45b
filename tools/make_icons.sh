#!/usr/bin/env bash
# Draws the five notification-icon pictures into resources/ICON: two overlapping computer
# screens, the rear one upper right, the front one lower left.
#   1 both dark   2 rear lit   3 front lit   4 both lit   5 both dark with a red cross
# NAME.png is the 32 x 32 picture; NAME@SIZE.png the same picture at the other sizes that
# notification areas draw: 16, 20, 22 and 24 px drawn pixel by pixel from the same design (an
# outline stays one pixel wide, every edge falls on a whole pixel), 48 and 64 px the 24 and 32 px
# ones with every pixel doubled. No size is resampled from another, so none is blurred.
# And, from picture 4, the application's icon for the icon theme at the usual sizes into
# packaging/icons/wirewatch-SIZE.png.
# Needs ImageMagick (convert). Output is deterministic: run it again after changing a colour.
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/ICON
mkdir -p "$out"
rm -f "$out"/*@*.png

outline='#202020'
case_fill='#c8c8c8'
case_shade='#808080'
dark='#10283c'
lit='#3cf0ff'
glare='#c8ffff'
png=(-define png:exclude-chunks=date,time -strip)

# at V: V, a coordinate of the 32 px design, at the size being drawn, rounded to a pixel.
at() { echo $((($1 * size * 2 + 32) / 64)); }

# screen X0 Y0 GLASS: appends to `args` a monitor whose case starts at (X0, Y0) of the 32 px
# design, 18 x 14 pixels there, with its stand below.
screen() {
  local x y x1 y1 glass=$3
  x=$(at "$1") y=$(at "$2") x1=$(($(at $(($1 + 18))) - 1)) y1=$(($(at $(($2 + 14))) - 1))
  # Below 24 px the glass has no outline of its own: a ring of the case's colour between the two
  # outlines keeps them apart.
  local inset=2 glass_stroke=none g=1
  [ "$(at 2)" -lt 2 ] || glass_stroke=$outline g=2
  local gx0=$((x + inset)) gy0=$((y + inset)) gx1=$((x1 - inset)) gy1=$((y1 - inset - 1))
  [ "$glass_stroke" != none ] || gy1=$((y1 - 2))
  local sx0=$(($(at $(($1 + 6))))) sx1=$(($(at $(($1 + 12))) - 1))
  local sy=$((y1 + 1)) by=$(($(at $(($2 + 16))))) bh=$(($(at 2) > 1 ? $(at 2) : 1))
  [ $by -gt $sy ] || by=$((sy + 1))
  args+=(-fill "$case_fill" -stroke "$outline" -draw "rectangle $x,$y $x1,$y1"
    -fill "$case_shade" -stroke none -draw "rectangle $((x + 1)),$((y1 - 1)) $((x1 - 1)),$((y1 - 1))"
    -fill "$glass" -stroke "$glass_stroke" -draw "rectangle $gx0,$gy0 $gx1,$gy1"
    -fill "$case_shade" -stroke "$outline" -draw "rectangle $sx0,$sy $sx1,$((by - 1))"
    -fill "$case_fill" -stroke "$outline"
    -draw "rectangle $(at $(($1 + 3))),$by $(($(at $(($1 + 15))) - 1)),$((by + bh - 1))")
  # The glare: a line inside the glass, and a shorter one beneath it where the glass is tall
  # enough.
  if [ "$glass" = "$lit" ]; then
    args+=(-stroke "$glare" -draw "line $((gx0 + g)),$((gy0 + g)) $((gx0 + g + $(at 4) - 1)),$((gy0 + g))")
    [ $((gy1 - gy0)) -lt 6 ] ||
      args+=(-draw "line $((gx0 + g)),$((gy0 + g + 1)) $((gx0 + g + $(at 2) - 1)),$((gy0 + g + 1))")
  fi
}

# picture FILE SIZE REAR FRONT [cross]
picture() {
  local file=$1 rear=$3 front=$4 cross=${5:-}
  size=$2
  args=()
  screen 13 1 "$rear"
  screen 1 12 "$front"
  if [ -n "$cross" ]; then
    local a b wide narrow
    a=$(at 5) b=$(($(at 27) - 1)) wide=$(($(at 5) | 1)) narrow=$(($(at 5) | 1))
    narrow=$((wide > 3 ? wide - 2 : 1))
    args+=(-fill none -stroke '#600000' -strokewidth "$wide" -draw "line $a,$a $b,$b"
      -draw "line $b,$a $a,$b" -stroke '#ff2020' -strokewidth "$narrow"
      -draw "line $a,$a $b,$b" -draw "line $b,$a $a,$b")
  fi
  convert -size "${size}x$size" xc:none +antialias -strokewidth 1 "${args[@]}" "${png[@]}" \
    "PNG32:$file"
}

# doubled FROM TO: every pixel of FROM as 2 x 2 pixels.
doubled() { convert "$1" -filter point -resize 200% "${png[@]}" "PNG32:$2"; }

pictures=(
  # name rear front [cross]
  "1 $dark $dark"
  "2 $lit $dark"
  "3 $dark $lit"
  "4 $lit $lit"
  "5 $dark $dark cross"
)
for row in "${pictures[@]}"; do
  read -r name rear front cross <<<"$row"
  picture "$out/$name.png" 32 "$rear" "$front" $cross
  for size in 16 20 22 24; do picture "$out/$name@$size.png" $size "$rear" "$front" $cross; done
  doubled "$out/$name@24.png" "$out/$name@48.png"
  doubled "$out/$name.png" "$out/$name@64.png"
done

# The theme's sizes above 64 are whole multiples of 32, every pixel square and sharp.
apps=packaging/icons
mkdir -p "$apps"
for size in 16 22 24 48 64; do cp "$out/4@$size.png" "$apps/wirewatch-$size.png"; done
cp "$out/4.png" "$apps/wirewatch-32.png"
for size in 128 256; do
  convert "$out/4.png" -filter point -resize "${size}x$size" "${png[@]}" "PNG32:$apps/wirewatch-$size.png"
done
