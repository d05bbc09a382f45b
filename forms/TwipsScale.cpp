/*
 * Fixes a whole number of twips per pixel for each axis at construction, then divides by it,
 * rounding down, or multiplies by it.
 */
#include "forms/TwipsScale.h"

#include <algorithm>
#include <cmath>

#include "runtime/Narrow.h"

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr int32_t kDefaultTwipsPerPixel = 15;  // 96 DPI

int32_t TwipsPerPixel(double dpi) {
  // The negated test also sends NaN to the default.
  if (!(dpi > 0)) return kDefaultTwipsPerPixel;
  // Above 2880 DPI the quotient rounds to 0; the minimum of 1 keeps FloorDiv from dividing by
  // zero.
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(kTwipsPerInch / dpi)));
}

int FloorDiv(int32_t twips, int32_t perPixel) {
  int32_t q = twips / perPixel;
  // Division truncates towards zero, so -20 / 15 gives -1; this step makes it -2.
  if (twips % perPixel != 0 && twips < 0) --q;
  return q;
}

}  // namespace

TwipsScale::TwipsScale(double dpiX, double dpiY)
    : twipsPerPixelX_(TwipsPerPixel(dpiX)), twipsPerPixelY_(TwipsPerPixel(dpiY)) {}

int TwipsScale::PixelsX(int32_t twips) const {
  return FloorDiv(twips, twipsPerPixelX_);
}
int TwipsScale::PixelsY(int32_t twips) const {
  return FloorDiv(twips, twipsPerPixelY_);
}
int32_t TwipsScale::TwipsX(int pixels) const {
  return CheckedMul<int32_t>(pixels, twipsPerPixelX_);
}
int32_t TwipsScale::TwipsY(int pixels) const {
  return CheckedMul<int32_t>(pixels, twipsPerPixelY_);
}

TwipsRect TwipsScale::Twips(const PixelRect& pixels) const {
  return TwipsRect{TwipsX(pixels.X), TwipsY(pixels.Y), TwipsX(pixels.Width), TwipsY(pixels.Height)};
}
