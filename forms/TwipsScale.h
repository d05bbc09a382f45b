#pragma once

#include <cstdint>

#include "platform/Forms.h"

// A rectangle of whole pixels, in the coordinates of whoever holds it.
struct PixelRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const PixelRect&) const = default;
};

// Twips and pixels at a logical DPI, as a forms run time's screen gives them: a pixel is
// 1440 / DPI twips rounded to a whole number (15 at 96 DPI), fixed when the run time starts, so
// that lengths converted once convert the same way all run long. A DPI that cannot be known
// counts as 96.
class TwipsScale {
 public:
  TwipsScale(double dpiX, double dpiY);

  int32_t TwipsPerPixelX() const { return twipsPerPixelX_; }
  int32_t TwipsPerPixelY() const { return twipsPerPixelY_; }
  // Twips to pixels round down, so that a length never grows in the conversion.
  int PixelsX(int32_t twips) const;
  int PixelsY(int32_t twips) const;
  int32_t TwipsX(int pixels) const;
  int32_t TwipsY(int pixels) const;
  TwipsRect Twips(const PixelRect& pixels) const;

 private:
  int32_t twipsPerPixelX_;
  int32_t twipsPerPixelY_;
};
