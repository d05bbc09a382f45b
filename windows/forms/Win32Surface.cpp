#include "windows/forms/Win32Surface.h"

#include <algorithm>

#include "runtime/RuntimeError.h"

Win32Surface::Win32Surface(int width, int height, int32_t borderStyle, uint32_t backColor,
                           int32_t twipsPerPixelX, int32_t twipsPerPixelY)
    : PixelSurface(width, height, borderStyle, backColor, twipsPerPixelX, twipsPerPixelY, 0) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = std::max(1, Width());
  info.bmiHeader.biHeight = -std::max(1, Height());  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc_ || !bitmap_ || !bits) Raise(ErrorNumber::InvalidProcedureCall);
  bits_ = static_cast<uint32_t*>(bits);
  previous_ = SelectObject(dc_, bitmap_);
  Cls();
}

Win32Surface::~Win32Surface() {
  if (dc_ && previous_) SelectObject(dc_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
}

// GDI may still be drawing into the bitmap: the pixels are touched once it has finished.
uint32_t* Win32Surface::Pixels() {
  GdiFlush();
  return bits_;
}
const uint32_t* Win32Surface::Pixels() const {
  GdiFlush();
  return bits_;
}
