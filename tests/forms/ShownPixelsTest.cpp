/*
 * Feeds ShownPixels::Update one drawing after another and checks the rectangle it returns, which
 * must be the smallest one around the pixels that differ from the drawing given just before. The
 * object under test remembers that drawing, so the order of the updates within a test matters:
 * each result rests on the call before it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "forms/ShownPixels.h"

// Where a check fails, the rectangle found is printed.
void PrintTo(const ShownPixels::Rect& r, std::ostream* out) {
  *out << "(" << r.Left << ", " << r.Top << ") " << r.Width << " x " << r.Height;
}

namespace {

constexpr int kWidth = 8, kHeight = 5;

struct Changes {
  std::vector<std::pair<int, int>> pixels;  // x, y set to 1 over a field of 0
  ShownPixels::Rect expected;
};

// Each case starts from the field all 0 as shown, and sets its pixels.
TEST(ShownPixels, TheChangedRectangleHoldsEveryChangedPixelAndNoMore) {
  // Rectangles read left, top, width, height, so pixels (6, 1) and (1, 3), spanning x 1 to 6 and y
  // 1 to 3, give {1, 1, 6, 3}.
  const Changes cases[] = {
      {{}, {}},
      {{{3, 2}}, {3, 2, 1, 1}},
      {{{0, 0}}, {0, 0, 1, 1}},
      {{{7, 4}}, {7, 4, 1, 1}},
      {{{6, 1}, {1, 3}}, {1, 1, 6, 3}},
      {{{2, 0}, {5, 0}, {3, 4}}, {2, 0, 4, 5}},
      {{{0, 2}, {7, 2}}, {0, 2, 8, 1}},
  };
  for (const Changes& c : cases) {
    std::vector<uint32_t> field(kWidth * kHeight, 0);
    ShownPixels shown;
    shown.Update(field.data(), kWidth, kHeight);
    for (auto [x, y] : c.pixels) field[y * kWidth + x] = 1;
    EXPECT_EQ(shown.Update(field.data(), kWidth, kHeight), c.expected) << c.pixels.size();
    EXPECT_TRUE(shown.Update(field.data(), kWidth, kHeight).Empty())
        << "the changed pixels are kept as shown";
    field.assign(field.size(), 0);
    EXPECT_EQ(shown.Update(field.data(), kWidth, kHeight), c.expected) << "and changed back";
  }
}

TEST(ShownPixels, ANewSizeIsChangedWhole) {
  std::vector<uint32_t> field(kWidth * kHeight, 0);
  ShownPixels shown;
  EXPECT_EQ(shown.Update(field.data(), kWidth, kHeight), (ShownPixels::Rect{0, 0, kWidth, kHeight}))
      << "nothing shown yet";
  // Swapping the extents leaves 40 pixels of the same values, so only the new shape can make the
  // whole 5 x 8 area count as changed.
  EXPECT_EQ(shown.Update(field.data(), kHeight, kWidth),
            (ShownPixels::Rect{0, 0, kHeight, kWidth}));
  EXPECT_TRUE(shown.Update(field.data(), kHeight, kWidth).Empty());
  EXPECT_TRUE(shown.Update(nullptr, 0, 0).Empty()) << "an empty drawing has nothing to show";
}

}  // namespace
