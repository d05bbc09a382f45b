#pragma once

#include "forms/TwipsScale.h"
#include "platform/Forms.h"

// A form's outer rectangle as last asked for, in twips and in the whole pixels it was given.
// Twips round down to pixels, so reading the pixels back would lose what the rounding took:
// while the window still has the pixels asked for, each part reads back as the twips asked
// for; a part that has changed since (the user dragged the window, a window manager moved it)
// reads as its pixels.
class OuterRect {
 public:
  OuterRect() = default;
  // Asked for in twips.
  OuterRect(const TwipsRect& twips, const TwipsScale& scale);
  // Asked for in both units, where some parts keep the twips they had.
  OuterRect(const TwipsRect& twips, const PixelRect& pixels) : twips_(twips), pixels_(pixels) {}

  const TwipsRect& Twips() const { return twips_; }
  const PixelRect& Pixels() const { return pixels_; }
  // The rectangle in twips for a window that stands at `now`.
  TwipsRect Reported(const PixelRect& now, const TwipsScale& scale) const;

 private:
  TwipsRect twips_;
  PixelRect pixels_;
};
