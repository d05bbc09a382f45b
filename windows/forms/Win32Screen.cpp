#include "windows/forms/Win32Screen.h"

#include <algorithm>
#include <cmath>

#include "runtime/Narrow.h"
#include "windows/Win32.h"

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr int32_t kDefaultTwipsPerPixel = 15;  // 96 DPI, where the screen cannot be asked

int32_t TwipsPerPixel(int dpi) {
  if (dpi <= 0) return kDefaultTwipsPerPixel;
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(kTwipsPerInch / dpi)));
}

int FloorDiv(int32_t twips, int32_t perPixel) {
  int32_t q = twips / perPixel;
  if (twips % perPixel != 0 && twips < 0) --q;
  return q;
}

}  // namespace

Win32Screen::Win32Screen() {
  HDC screen = GetDC(nullptr);
  twipsPerPixelX_ = TwipsPerPixel(screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0);
  twipsPerPixelY_ = TwipsPerPixel(screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0);
  if (screen) ReleaseDC(nullptr, screen);
}

int32_t Win32Screen::Width() const {
  return TwipsX(GetSystemMetrics(SM_CXSCREEN));
}
int32_t Win32Screen::Height() const {
  return TwipsY(GetSystemMetrics(SM_CYSCREEN));
}

int Win32Screen::PixelsX(int32_t twips) const {
  return FloorDiv(twips, twipsPerPixelX_);
}
int Win32Screen::PixelsY(int32_t twips) const {
  return FloorDiv(twips, twipsPerPixelY_);
}
int32_t Win32Screen::TwipsX(int pixels) const {
  return CheckedMul<int32_t>(pixels, twipsPerPixelX_);
}
int32_t Win32Screen::TwipsY(int pixels) const {
  return CheckedMul<int32_t>(pixels, twipsPerPixelY_);
}
