/*
 * Draws lines and boxes into an image that lasts between paints. Coordinates arrive in the current
 * scale unit, pass through twips to pixels in PixelX and PixelY, and are clipped and stepped in
 * DrawPixelLine. The scale mode affects only how numbers are converted, so changing it leaves the
 * picture alone, whereas a new background colour clears it. Cls, Line and Box end by calling the
 * change callback, once for each call.
 */
#include "qt/QtSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qt/QtColors.h"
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

// The caller passes the pixel and character sizes of its axis. A mode outside 1 to 7, 0 included,
// raises an error.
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

// Cuts the segment to the rectangle [lo, hi] on both axes (Liang-Barsky); false when nothing
// of it is inside. Keeps the pixel loop short whatever the coordinates.
bool Clip(double& x1, double& y1, double& x2, double& y2, double loX, double loY, double hiX,
          double hiY) {
  // The part inside runs from t0 to t1 along the segment. For x from -5 to 15 with limits -1 and
  // 10, entering gives 4/20 = 0.2 and leaving 15/20 = 0.75, so x is cut to -1 and 10.
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - loX, hiX - x1, y1 - loY, hiY - y1};
  for (int i = 0; i < 4; ++i) {
    // The segment is parallel to this edge: it is either wholly outside it or not limited by it.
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
  // The start is saved because x1 and y1 are overwritten before the end is worked out from them.
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

}  // namespace

// A negative width or height is raised to 0, which gives an empty image.
QtSurface::QtSurface(QSize pixels, int32_t borderStyle, uint32_t backColor, int32_t twipsPerPixelX,
                     int32_t twipsPerPixelY)
    : image_(pixels.expandedTo(QSize(0, 0)), QImage::Format_RGB32),
      borderStyle_(borderStyle),
      backColor_(backColor),
      twipsPerPixelX_(twipsPerPixelX),
      twipsPerPixelY_(twipsPerPixelY) {
  image_.fill(QtColors::ToRgb(backColor_));
}

void QtSurface::Cls() {
  image_.fill(QtColors::ToRgb(backColor_));
  Changed();
}

void QtSurface::ScaleMode(int32_t mode) {
  // Runs before the assignment, so a rejected mode leaves the old one in force.
  UnitTwips(mode, twipsPerPixelX_, kCharacterWidth);  // rejects an unknown mode
  scaleMode_ = mode;
}

void QtSurface::BackColor(uint32_t color) {
  backColor_ = color;
  Cls();
}

double QtSurface::UnitTwipsX() const {
  return UnitTwips(scaleMode_, twipsPerPixelX_, kCharacterWidth);
}
double QtSurface::UnitTwipsY() const {
  return UnitTwips(scaleMode_, twipsPerPixelY_, kCharacterHeight);
}

// At 15 twips per pixel, 100 pixels are 1500 twips: 75 in points, 100 in pixels.
float QtSurface::ScaleWidth() const {
  return static_cast<float>(image_.width() * twipsPerPixelX_ / UnitTwipsX());
}
float QtSurface::ScaleHeight() const {
  return static_cast<float>(image_.height() * twipsPerPixelY_ / UnitTwipsY());
}

QPointF QtSurface::ToUnits(QPointF pixels) const {
  return QPointF(pixels.x() * twipsPerPixelX_ / UnitTwipsX(),
                 pixels.y() * twipsPerPixelY_ / UnitTwipsY());
}

// The inverse of ToUnits for one axis: 75 points at 15 twips per pixel give 100. Infinity and NaN
// raise Overflow, as they could not be clipped or rounded.
double QtSurface::PixelX(float x) const {
  if (!std::isfinite(x)) Raise(ErrorNumber::Overflow);
  return x * UnitTwipsX() / twipsPerPixelX_;
}
double QtSurface::PixelY(float y) const {
  if (!std::isfinite(y)) Raise(ErrorNumber::Overflow);
  return y * UnitTwipsY() / twipsPerPixelY_;
}

void QtSurface::Line(float x1, float y1, float x2, float y2, uint32_t color) {
  DrawPixelLine(PixelX(x1), PixelY(y1), PixelX(x2), PixelY(y2), QtColors::ToRgb(color));
  Changed();
}

void QtSurface::Box(float x1, float y1, float x2, float y2, uint32_t color) {
  // All four edges are converted before anything is drawn, so a bad coordinate leaves the image
  // untouched. The corners may come in either order.
  const double left = PixelX(x1), top = PixelY(y1), right = PixelX(x2), bottom = PixelY(y2);
  const QRgb rgb = QtColors::ToRgb(color);
  DrawPixelLine(left, top, right, top, rgb);
  DrawPixelLine(right, top, right, bottom, rgb);
  DrawPixelLine(right, bottom, left, bottom, rgb);
  DrawPixelLine(left, bottom, left, top, rgb);
  Changed();
}

// Pixel centres are at whole coordinates; a point belongs to the pixel it rounds to. The
// segment is clipped to just outside the image first, then stepped with Bresenham's method.
void QtSurface::DrawPixelLine(double x1, double y1, double x2, double y2, QRgb rgb) {
  // One pixel of slack puts the cut ends outside the image, so that rounding them does not colour
  // an edge pixel the line misses. Clipping also keeps the rounded values within int.
  const double margin = 1;
  if (!Clip(x1, y1, x2, y2, -margin, -margin, image_.width() - 1 + margin,
            image_.height() - 1 + margin))
    return;
  int x = static_cast<int>(std::lround(x1)), y = static_cast<int>(std::lround(y1));
  const int xEnd = static_cast<int>(std::lround(x2)), yEnd = static_cast<int>(std::lround(y2));
  const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
  const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
  // From (0,0) to (3,1), dx is 3, dy is -1 and error starts at 2; the pixels are (0,0), (1,0),
  // (2,1) and (3,1).
  int error = dx + dy;
  for (;;) {
    // Skips the pixels in the margin. scanLine detaches the image first if it is shared, so copies
    // taken earlier keep their content.
    if (image_.valid(x, y)) reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = rgb;
    // Tested after plotting, so the end point is drawn and a line of no length still sets one
    // pixel.
    if (x == xEnd && y == yEnd) break;
    // Taken once for both tests: the x step changes error, and the y test must not see that.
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

void QtSurface::Changed() const {
  if (changed_) changed_();
}
