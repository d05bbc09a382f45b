#pragma once

#include <cstdint>

#include "forms/TwipsScale.h"
#include "platform/Forms.h"

// The primary screen in twips at its logical DPI (a pixel is 1440 / DPI twips, 15 at 96 DPI):
// its corner is at 0, 0, and its work area is what the taskbar leaves (SPI_GETWORKAREA), read
// whenever asked, as the taskbar can move. The conversions between twips and pixels are those
// every control uses.
class Win32Screen : public Screen {
 public:
  Win32Screen();

  int32_t Width() const override;
  int32_t Height() const override;
  int32_t TwipsPerPixelX() const override { return scale_.TwipsPerPixelX(); }
  int32_t TwipsPerPixelY() const override { return scale_.TwipsPerPixelY(); }
  int32_t Left() const override { return 0; }
  int32_t Top() const override { return 0; }
  TwipsRect WorkArea() const override;

  const TwipsScale& Scale() const { return scale_; }
  int PixelsX(int32_t twips) const { return scale_.PixelsX(twips); }
  int PixelsY(int32_t twips) const { return scale_.PixelsY(twips); }
  int32_t TwipsX(int pixels) const { return scale_.TwipsX(pixels); }
  int32_t TwipsY(int pixels) const { return scale_.TwipsY(pixels); }

 private:
  explicit Win32Screen(TwipsScale scale) : scale_(scale) {}
  static TwipsScale LogicalScale();

  TwipsScale scale_;
};
