/*
 * Draws single-pixel lines and box outlines into a 32-bit pixel buffer, with coordinates given in
 * a selectable unit. Coordinates pass from the current scale mode through twips to pixels, and
 * colours from 0x00BBGGRR to the buffer's 0x00RRGGBB plus the opaque bits. Line and Box convert
 * all their input first, then share one clipped pixel loop. Each drawing call ends by running the
 * change callback, if one is set, after the pixels are written.
 */
#include "forms/PixelSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/RuntimeError.h"

namespace {

// Twips per unit of the scale modes 1 to 7 (twips, points, pixels, characters, inches,
// millimetres, centimetres); pixels and characters depend on the axis.
constexpr double kTwips = 1;
constexpr double kPoints = 20;
constexpr double kCharacterWidth = 120;
constexpr double kCharacterHeight = 240;
constexpr double kInches = 1440;
constexpr double kMillimetres = 1440 / 25.4;
constexpr double kCentimetres = 1440 / 2.54;

// Pixels and characters take their size from the caller's axis, while the other modes are fixed. A
// mode outside 1 to 7 raises InvalidProcedureCall.
double UnitTwips(int32_t mode, int32_t twipsPerPixel, double characterTwips) {
  switch (mode) {
    case ScaleModes::vbTwips:
      return kTwips;
    case 2:
      return kPoints;
    case ScaleModes::vbPixels:
      return twipsPerPixel;
    case 4:
      return characterTwips;
    case 5:
      return kInches;
    case 6:
      return kMillimetres;
    case 7:
      return kCentimetres;
    default:
      Raise(ErrorNumber::InvalidProcedureCall);
  }
}

// Swaps red and blue, between 0x00BBGGRR and 0x00RRGGBB either way.
uint32_t SwapRedBlue(uint32_t color) {
  return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// Cuts the segment to the rectangle [lo, hi] on both axes (Liang-Barsky); false when nothing
// of it is inside. Keeps the pixel loop short whatever the coordinates.
bool Clip(double& x1, double& y1, double& x2, double& y2, double lo, double hiX, double hiY) {
  // t0 and t1 bound the part kept, as fractions of the segment. With lo -1 and hiX 10, a level
  // line from x -5 to 20 gets t0 = 4/25 and t1 = 15/25, so it runs from -1 to 10.
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - lo, hiX - x1, y1 - lo, hiY - y1};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge: it is either wholly outside or not limited by it,
    // and dividing by p would fail.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The old start is kept because both new ends are measured from it.
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

}  // namespace

PixelSurface::PixelSurface(int width, int height, int32_t borderStyle, uint32_t backColor,
                           int32_t twipsPerPixelX, int32_t twipsPerPixelY, uint32_t opaque)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      borderStyle_(borderStyle),
      backColor_(backColor),
      twipsPerPixelX_(twipsPerPixelX),
      twipsPerPixelY_(twipsPerPixelY),
      opaque_(opaque) {}

// Red 0x000000FF becomes 0x00FF0000 before the opaque bits are added.
uint32_t PixelSurface::ToPixel(uint32_t color) const {
  return SwapRedBlue(color) | opaque_;
}

void PixelSurface::Cls() {
  uint32_t* pixels = Pixels();
  std::fill(pixels, pixels + static_cast<size_t>(width_) * height_, ToPixel(backColor_));
  Changed();
}

void PixelSurface::ScaleMode(int32_t mode) {
  // Checked before the assignment, so a rejected mode leaves the old one in force.
  UnitTwips(mode, twipsPerPixelX_, kCharacterWidth);  // rejects an unknown mode
  scaleMode_ = mode;
}

// Setting the colour also erases the drawing.
void PixelSurface::BackColor(uint32_t color) {
  backColor_ = color;
  Cls();
}

double PixelSurface::UnitTwipsX() const {
  return UnitTwips(scaleMode_, twipsPerPixelX_, kCharacterWidth);
}
double PixelSurface::UnitTwipsY() const {
  return UnitTwips(scaleMode_, twipsPerPixelY_, kCharacterHeight);
}

// 200 pixels at 15 twips each are 3000 twips, or 150 in points.
float PixelSurface::ScaleWidth() const {
  return static_cast<float>(width_ * twipsPerPixelX_ / UnitTwipsX());
}
float PixelSurface::ScaleHeight() const {
  return static_cast<float>(height_ * twipsPerPixelY_ / UnitTwipsY());
}

void PixelSurface::ToUnits(double px, double py, float& x, float& y) const {
  x = static_cast<float>(px * twipsPerPixelX_ / UnitTwipsX());
  y = static_cast<float>(py * twipsPerPixelY_ / UnitTwipsY());
}

// Outside the buffer the result is 0, the same as for a black pixel. The swap drops the top byte,
// so the opaque bits never show.
uint32_t PixelSurface::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return SwapRedBlue(Pixels()[static_cast<size_t>(y) * width_ + x]);
}

double PixelSurface::PixelX(float x) const {
  // Infinity and NaN must stop here, since clipping and rounding to int need finite numbers.
  if (!std::isfinite(x)) Raise(ErrorNumber::Overflow);
  return x * UnitTwipsX() / twipsPerPixelX_;
}
double PixelSurface::PixelY(float y) const {
  if (!std::isfinite(y)) Raise(ErrorNumber::Overflow);
  return y * UnitTwipsY() / twipsPerPixelY_;
}

void PixelSurface::Line(float x1, float y1, float x2, float y2, uint32_t color) {
  DrawPixelLine(Pixels(), PixelX(x1), PixelY(y1), PixelX(x2), PixelY(y2), ToPixel(color));
  Changed();
}

void PixelSurface::Box(float x1, float y1, float x2, float y2, uint32_t color) {
  // All four conversions come before the first side, so an overflow leaves the picture untouched.
  const double left = PixelX(x1), top = PixelY(y1), right = PixelX(x2), bottom = PixelY(y2);
  const uint32_t pixel = ToPixel(color);
  uint32_t* pixels = Pixels();
  DrawPixelLine(pixels, left, top, right, top, pixel);
  DrawPixelLine(pixels, right, top, right, bottom, pixel);
  DrawPixelLine(pixels, right, bottom, left, bottom, pixel);
  DrawPixelLine(pixels, left, bottom, left, top, pixel);
  Changed();
}

// Pixel centres are at whole coordinates; a point belongs to the pixel it rounds to. The
// segment is clipped to just outside the buffer first, then stepped with Bresenham's method.
void PixelSurface::DrawPixelLine(uint32_t* pixels, double x1, double y1, double x2, double y2,
                                 uint32_t pixel) const {
  const double margin = 1;
  if (!Clip(x1, y1, x2, y2, -margin, width_ - 1 + margin, height_ - 1 + margin)) return;
  // After clipping, the ends lie between -1 and the width or height, so they fit an int and the
  // loop stays short.
  int x = static_cast<int>(std::lround(x1)), y = static_cast<int>(std::lround(y1));
  const int xEnd = static_cast<int>(std::lround(x2)), yEnd = static_cast<int>(std::lround(y2));
  const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
  const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
  // dy is held negative. From (0,0) to (3,1) the error starts at 3 - 1 = 2 and the pixels are
  // (0,0), (1,0), (2,1), (3,1).
  int error = dx + dy;
  for (;;) {
    // The margin lets steps fall one pixel outside the buffer, which must not be written.
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      pixels[static_cast<size_t>(y) * width_ + x] = pixel;
    // Tested after plotting, so the end pixel is drawn and a zero-length line gives one pixel.
    if (x == xEnd && y == yEnd) break;
    // Taken once, so both tests see the error from before this step; when both pass, the step is
    // diagonal.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void PixelSurface::Changed() const {
  if (changed_) changed_();
}
