/*
 * Checks how a window rectangle goes from twips to pixels and back. A pixel is several twips, so
 * the way back alone would lose remainders. OuterRect therefore keeps the twips it was given,
 * while TwipsScale does the arithmetic.
 */
#include <gtest/gtest.h>

#include "forms/OuterRect.h"
#include "forms/TwipsScale.h"
#include "support/PrintTwips.h"

inline void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "{" << r.X << ", " << r.Y << ", " << r.Width << " x " << r.Height << " px}";
}

namespace {

TEST(TwipsScale, APixelIs1440OverTheDpiTwipsAndTwipsRoundDownToPixels) {
  // At 120 DPI a pixel is 1440 / 120 = 12 twips, and 2635 / 12 = 219.6 gives 219. Rounding goes
  // towards minus infinity, so -1 twip is pixel -1 and not 0. A DPI of 0 or below gives 15, as 96
  // does.
  struct Case {
    double dpi;
    int32_t perPixel;
    int32_t twips;
    int pixels;
  } cases[] = {
      {96, 15, 2520, 168},  {96, 15, 2634, 175}, {96, 15, -1, -1}, {120, 12, 2635, 219},
      {144, 10, 2635, 263}, {192, 8, 2635, 329}, {0, 15, 30, 2},   {-5, 15, 30, 2},
  };
  for (const Case& c : cases) {
    const TwipsScale scale(c.dpi, c.dpi);
    EXPECT_EQ(scale.TwipsPerPixelX(), c.perPixel) << c.dpi << " DPI";
    EXPECT_EQ(scale.PixelsX(c.twips), c.pixels) << c.twips << " twips at " << c.dpi << " DPI";
    EXPECT_EQ(scale.PixelsY(c.twips), c.pixels) << c.twips << " twips at " << c.dpi << " DPI";
  }
}

// Each part that still has the pixels asked for reads as the twips asked for; a part that moved
// reads as its pixels.
TEST(OuterRect, ReadsBackTheTwipsAskedForWhileThePixelsAreThoseItWasGiven) {
  const TwipsScale scale(96, 96);
  const OuterRect asked(TwipsRect{12820, 8435, 2520, 2635}, scale);
  EXPECT_EQ(asked.Pixels(), (PixelRect{854, 562, 168, 175}));
  struct Case {
    const char* what;
    PixelRect now;
    TwipsRect reads;
  } cases[] = {
      {"unchanged", {854, 562, 168, 175}, {12820, 8435, 2520, 2635}},
      {"dragged", {100, 200, 168, 175}, {1500, 3000, 2520, 2635}},
      {"moved across only", {900, 562, 168, 175}, {13500, 8435, 2520, 2635}},
      {"resized by a window manager", {854, 562, 170, 180}, {12820, 8435, 2550, 2700}},
  };
  // Moved across only, X reads 900 * 15 = 13500, but Y keeps 8435, where its 562 pixels would give
  // 8430.
  for (const Case& c : cases) EXPECT_EQ(asked.Reported(c.now, scale), c.reads) << c.what;
}

}  // namespace
