/*
 * Draws lines and boxes straight into the memory of a 32-bit bitmap and converts between its
 * pixels and the current scale unit. A drawing call turns its coordinates into pixels and its
 * colour into the bitmap's order, clips each segment, writes through bits_ and then reports one
 * change. The same bitmap stays selected into a device context, so GDI and the direct writes share
 * it.
 */
#include "win32/Win32Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/RuntimeError.h"

namespace {

// Twips per unit of the scale modes 1 to 7 (twips, points, pixels, characters, inches,
// millimetres, centimetres); pixels and characters depend on the axis.
double UnitTwips(int32_t mode, int32_t twipsPerPixel, double characterTwips) {
  switch (mode) {
    case ScaleModes::vbTwips:
      return 1;
    case 2:
      return 20;
    case ScaleModes::vbPixels:
      return twipsPerPixel;
    case 4:
      return characterTwips;
    case 5:
      return 1440;
    case 6:
      return 1440 / 25.4;
    case 7:
      return 1440 / 2.54;
    default:
      Raise(ErrorNumber::InvalidProcedureCall);
  }
}

// Twips of one unit in mode 4, across and down, so this mode has a different unit on each axis.
constexpr double kCharacterWidth = 120;
constexpr double kCharacterHeight = 240;

// The bitmap holds 0x00RRGGBB; colours come as 0x00BBGGRR.
uint32_t ToPixel(uint32_t color) {
  // Red, 0x000000FF, becomes 0x00FF0000; green stays in place and the top byte is dropped.
  return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// Cuts the segment to the rectangle [lo, hi] on both axes (Liang-Barsky); false when nothing of
// it is inside. Keeps the pixel loop short whatever the coordinates.
bool Clip(double& x1, double& y1, double& x2, double& y2, double lo, double hiX, double hiY) {
  // t0 and t1 bound the visible part as fractions of the segment; each edge can only narrow them.
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - lo, hiX - x1, y1 - lo, hiY - y1};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either wholly outside or not limited by it.
    // Dividing by p would be a division by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, a positive one that it leaves. From
    // x1 = -11 to x2 = 9 with lo = -1, p is -20 and q is -10, so t0 becomes 0.5 and the new start
    // is x = -1.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The start is saved because x1 and y1 are overwritten before the end point is computed from
  // them.
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

}  // namespace

Win32Surface::Win32Surface(int width, int height, int32_t borderStyle, uint32_t backColor,
                           int32_t twipsPerPixelX, int32_t twipsPerPixelY)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      borderStyle_(borderStyle),
      backColor_(backColor),
      twipsPerPixelX_(twipsPerPixelX),
      twipsPerPixelY_(twipsPerPixelY) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  // A bitmap needs at least one pixel each way. width_ and height_ themselves may stay 0, and the
  // bounds tests then keep the spare pixel from being drawn or read.
  info.bmiHeader.biWidth = std::max(1, width_);
  info.bmiHeader.biHeight = -std::max(1, height_);  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc_ || !bitmap_ || !bits) Raise(ErrorNumber::InvalidProcedureCall);
  bits_ = static_cast<uint32_t*>(bits);
  previous_ = SelectObject(dc_, bitmap_);
  Fill(ToPixel(backColor_));
}

Win32Surface::~Win32Surface() {
  // The order matters: a bitmap cannot be deleted while it is selected into a device context, so
  // the earlier one goes back first.
  if (dc_ && previous_) SelectObject(dc_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
}

void Win32Surface::Fill(uint32_t pixel) {
  // GDI may batch its calls, so pending ones must finish before the memory is touched directly.
  GdiFlush();
  // Rows of 32-bit pixels have no padding, so the whole bitmap is one run of values.
  std::fill(bits_, bits_ + static_cast<size_t>(width_) * height_, pixel);
}

void Win32Surface::Cls() {
  Fill(ToPixel(backColor_));
  Changed();
}

void Win32Surface::ScaleMode(int32_t mode) {
  UnitTwips(mode, twipsPerPixelX_, kCharacterWidth);  // rejects an unknown mode
  scaleMode_ = mode;
}

void Win32Surface::BackColor(uint32_t color) {
  // A new background also erases the drawing, as Cls fills the whole bitmap with it.
  backColor_ = color;
  Cls();
}

double Win32Surface::UnitTwipsX() const {
  return UnitTwips(scaleMode_, twipsPerPixelX_, kCharacterWidth);
}
double Win32Surface::UnitTwipsY() const {
  return UnitTwips(scaleMode_, twipsPerPixelY_, kCharacterHeight);
}

float Win32Surface::ScaleWidth() const {
  // Goes through twips: 100 pixels at 15 twips each are 1500 twips, which is 75 units in mode 2.
  return static_cast<float>(width_ * twipsPerPixelX_ / UnitTwipsX());
}
float Win32Surface::ScaleHeight() const {
  return static_cast<float>(height_ * twipsPerPixelY_ / UnitTwipsY());
}

void Win32Surface::ToUnits(int px, int py, float& x, float& y) const {
  x = static_cast<float>(px * twipsPerPixelX_ / UnitTwipsX());
  y = static_cast<float>(py * twipsPerPixelY_ / UnitTwipsY());
}

uint32_t Win32Surface::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  GdiFlush();
  return ToPixel(bits_[static_cast<size_t>(y) * width_ + x]);  // the swap is its own inverse
}

double Win32Surface::PixelX(float x) const {
  // NaN and infinity must stop here: comparisons with NaN are false, so Clip would let such a
  // segment through to the rounding.
  if (!std::isfinite(x)) Raise(ErrorNumber::Overflow);
  return x * UnitTwipsX() / twipsPerPixelX_;
}
double Win32Surface::PixelY(float y) const {
  if (!std::isfinite(y)) Raise(ErrorNumber::Overflow);
  return y * UnitTwipsY() / twipsPerPixelY_;
}

void Win32Surface::Line(float x1, float y1, float x2, float y2, uint32_t color) {
  DrawPixelLine(PixelX(x1), PixelY(y1), PixelX(x2), PixelY(y2), ToPixel(color));
  Changed();
}

void Win32Surface::Box(float x1, float y1, float x2, float y2, uint32_t color) {
  // The corners may come in any order, and equal ones give a line or a single pixel. The four
  // edges count as one change.
  const double left = PixelX(x1), top = PixelY(y1), right = PixelX(x2), bottom = PixelY(y2);
  const uint32_t pixel = ToPixel(color);
  DrawPixelLine(left, top, right, top, pixel);
  DrawPixelLine(right, top, right, bottom, pixel);
  DrawPixelLine(right, bottom, left, bottom, pixel);
  DrawPixelLine(left, bottom, left, top, pixel);
  Changed();
}

// Pixel centres are at whole coordinates; a point belongs to the pixel it rounds to. The segment
// is clipped to just outside the bitmap first, then stepped with Bresenham's method.
void Win32Surface::DrawPixelLine(double x1, double y1, double x2, double y2, uint32_t pixel) {
  // Cut ends land one pixel outside the bitmap, where the loop's bounds test skips them. For a
  // width of 100, x is kept within -1 to 100.
  const double margin = 1;
  if (!Clip(x1, y1, x2, y2, -margin, width_ - 1 + margin, height_ - 1 + margin)) return;
  GdiFlush();
  int x = static_cast<int>(std::lround(x1)), y = static_cast<int>(std::lround(y1));
  const int xEnd = static_cast<int>(std::lround(x2)), yEnd = static_cast<int>(std::lround(y2));
  const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
  const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
  // dy is negative, so error starts as the difference of the two extents. From (0, 0) to (3, 1) it
  // starts at 2 and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
  int error = dx + dy;
  for (;;) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      bits_[static_cast<size_t>(y) * width_ + x] = pixel;
    // Tested after the write, so the end point is drawn and a segment of one point still gives a
    // pixel.
    if (x == xEnd && y == yEnd) break;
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

void Win32Surface::Changed() const {
  if (changed_) changed_();
}
