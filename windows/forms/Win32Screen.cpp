#include "windows/forms/Win32Screen.h"

#include "windows/Win32.h"

Win32Screen::Win32Screen() : Win32Screen(LogicalScale()) {}

// A DPI that cannot be asked counts as 96.
TwipsScale Win32Screen::LogicalScale() {
  HDC screen = GetDC(nullptr);
  const int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return TwipsScale(dpiX, dpiY);
}

int32_t Win32Screen::Width() const {
  return TwipsX(GetSystemMetrics(SM_CXSCREEN));
}
int32_t Win32Screen::Height() const {
  return TwipsY(GetSystemMetrics(SM_CYSCREEN));
}

// The primary monitor's work area; the whole screen where it cannot be read.
TwipsRect Win32Screen::WorkArea() const {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return scale_.Twips(
      PixelRect{area.left, area.top, area.right - area.left, area.bottom - area.top});
}
