/*
 * Converts the requested rectangle to pixels once, at construction, then chooses between request
 * and measurement for each part separately.
 */
#include "forms/OuterRect.h"

OuterRect::OuterRect(const TwipsRect& twips, const TwipsScale& scale)
    : twips_(twips),
      pixels_{scale.PixelsX(twips.Left), scale.PixelsY(twips.Top), scale.PixelsX(twips.Width),
              scale.PixelsY(twips.Height)} {}

TwipsRect OuterRect::Reported(const PixelRect& now, const TwipsScale& scale) const {
  const TwipsRect measured = scale.Twips(now);
  // At 15 twips per pixel, 100 asked becomes 6 pixels: a window still at 6 reports 100, not 90,
  // and one at 7 reports 105.
  auto pick = [](int nowPx, int askedPx, int32_t askedTwips, int32_t nowTwips) {
    return nowPx == askedPx ? askedTwips : nowTwips;
  };
  return TwipsRect{pick(now.X, pixels_.X, twips_.Left, measured.Left),
                   pick(now.Y, pixels_.Y, twips_.Top, measured.Top),
                   pick(now.Width, pixels_.Width, twips_.Width, measured.Width),
                   pick(now.Height, pixels_.Height, twips_.Height, measured.Height)};
}
