#pragma once

#include <cstdint>

#include "platform/Forms.h"

// The screen in twips at its logical DPI (a pixel is 1440 / DPI twips, 15 at 96 DPI), and the
// conversions between twips and pixels that every control uses.
class Win32Screen : public Screen {
 public:
  Win32Screen();

  int32_t Width() const override;
  int32_t Height() const override;
  int32_t TwipsPerPixelX() const override { return twipsPerPixelX_; }
  int32_t TwipsPerPixelY() const override { return twipsPerPixelY_; }

  // A length in twips as whole pixels, rounded down.
  int PixelsX(int32_t twips) const;
  int PixelsY(int32_t twips) const;
  int32_t TwipsX(int pixels) const;
  int32_t TwipsY(int pixels) const;

 private:
  int32_t twipsPerPixelX_;
  int32_t twipsPerPixelY_;
};
