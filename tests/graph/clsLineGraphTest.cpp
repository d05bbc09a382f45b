/*
 * Draws line graphs onto recording surfaces and compares the recorded calls with calls worked out
 * from the geometry. GraphOn joins a surface and a sample collection into a graph, and both stay
 * shared with the test, which inspects them after Draw. The checks fix the order within Draw:
 * clear, border, grid, trimming of the collection to 100 samples, then the line. An overflow or a
 * failing surface call ends Draw without an error reaching the caller, and how far it got shows in
 * the calls recorded and in the samples left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "graph/clsLineGraph.h"
#include "support/RecordingSurface.h"

namespace {

using Call = RecordingSurface::Call;
using Calls = std::vector<Call>;

// Line, border and grid differ in colour, and the expected calls carry it, so a segment or box
// drawn with the wrong property fails the comparison.
constexpr uint32_t kLine = 0xFFFFFF;
constexpr uint32_t kBorder = 0x0000FF;
constexpr uint32_t kGrid = 0x00FF00;

std::shared_ptr<Collection<int32_t>> Samples(const std::vector<int32_t>& values) {
  auto data = std::make_shared<Collection<int32_t>>();
  for (int32_t v : values) data->Add(v);
  return data;
}

std::vector<int32_t> Ramp(int32_t first, int32_t count) {
  std::vector<int32_t> values(count);
  std::iota(values.begin(), values.end(), first);
  return values;
}

std::vector<int32_t> ItemsOf(const Collection<int32_t>& data) {
  std::vector<int32_t> out;
  for (int32_t v : data) out.push_back(v);
  return out;
}

struct Point {
  double x, y;
};

// The segments of a line through `points`, starting at `start`.
Calls Segments(Point start, const std::vector<Point>& points) {
  Calls out;
  Point last = start;
  for (const Point& p : points) {
    out.push_back(RecordingSurface::LineOf(static_cast<float>(last.x), static_cast<float>(last.y),
                                           static_cast<float>(p.x), static_cast<float>(p.y),
                                           kLine));
    last = p;
  }
  return out;
}

// Tests pass a null `pic` or `data` on purpose, to see where Draw stops without one. The defaults
// give neither border nor grid, which leaves the clear and the line segments as the calls to
// expect.
clsLineGraph GraphOn(std::shared_ptr<Surface> pic, std::shared_ptr<Collection<int32_t>> data,
                     int16_t border = 0, bool grid = false) {
  clsLineGraph graph;
  graph.PictureBox(std::move(pic));
  graph.DataCollection(std::move(data));
  graph.PicForeground(kLine);
  graph.BorderColor(kBorder);
  graph.BorderSize(border);
  graph.GridColor(kGrid);
  graph.GridVisible(grid);
  return graph;
}

TEST(clsLineGraph, PreparesTheSurfaceAndClearsIt) {
  auto pic = std::make_shared<RecordingSurface>(160, 50);
  clsLineGraph graph = GraphOn(pic, Samples({}));
  graph.PicBackground(0x123456);
  graph.Draw();

  EXPECT_TRUE(pic->AutoRedraw());
  EXPECT_EQ(pic->ScaleMode(), ScaleModes::vbPixels);
  EXPECT_EQ(pic->BackColor(), 0x123456u);
  // A default Call stands for the clearing of the surface.
  EXPECT_EQ(pic->calls, Calls{Call{}}) << "an empty collection draws no line";
}

// On a 200 x 50 surface without border, slot i lies at x = 2i and a sample v at y = 50 - v/2.
struct LineCase {
  std::string name;
  int32_t width, height;
  int16_t border;
  std::vector<int32_t> values;
  // Where the line begins. It follows the oldest sample but is not held at the limits the later
  // points obey: a sample of 250 on a height of 50 starts at 50 - 125 = -75, while its slots are
  // drawn at y = 0.
  Point start;
  // Expected point of slot i, for i from 1 to 100, with the effect of the border already included.
  double (*x)(int i);
  double (*y)(int i);
};

double SlotX(int i) {
  return 2.0 * i;
}

// In the ramp case slot i holds sample i - 1, so slot 100 holds 99 and lies at y = 0.5. In the
// border case x is not shifted by the inset, only held on it: slots 1 and 2 would lie at 2 and 4
// and move to 5, slot 3 stays at 6. The start keeps y = 50 - 100/2 = 0, above the inset.
const LineCase kLineCases[] = {
    {"zeros lie on y = H",
     200,
     50,
     0,
     std::vector<int32_t>(100, 0),
     {2, 50},
     SlotX,
     [](int) { return 50.0; }},
    {"oldest sample at the left",
     200,
     50,
     0,
     Ramp(0, 100),
     {2, 50},
     SlotX,
     [](int i) { return 50.0 - (i - 1) / 2.0; }},
    {"100 and above held on the top row, the start not",
     200,
     50,
     0,
     std::vector<int32_t>(100, 250),
     {2, -75},
     SlotX,
     [](int) { return 0.0; }},
    {"negative samples below the bottom, not clamped",
     200,
     50,
     0,
     std::vector<int32_t>(100, -20),
     {2, 60},
     SlotX,
     [](int) { return 60.0; }},
    // With a border of 5 on 210 x 60 the plotting area is again 200 x 50, the line starts at
    // b + 2 and points left of or above the inset are held on it.
    {"a border holds points on its inset",
     210,
     60,
     5,
     std::vector<int32_t>(100, 100),
     {7, 0},
     [](int i) { return std::max(2.0 * i, 5.0); },
     [](int) { return 5.0; }},
};

TEST(clsLineGraph, DrawsOneSegmentPerSlot) {
  for (const LineCase& c : kLineCases) {
    auto pic = std::make_shared<RecordingSurface>(c.width, c.height);
    GraphOn(pic, Samples(c.values), c.border).Draw();

    std::vector<Point> points;
    // Slot 1 gets a segment too, even where it has no length: the zeros start at (2, 50) and their
    // first point is (2, 50) again. That is why 100 samples make 100 segments and not 99.
    for (int i = 1; i <= 100; ++i) points.push_back({c.x(i), c.y(i)});
    EXPECT_EQ(pic->Lines(), Segments(c.start, points)) << c.name;
  }
}

TEST(clsLineGraph, KeepsOnlyTheNewest100Samples) {
  auto pic = std::make_shared<RecordingSurface>(200, 50);
  auto data = Samples(Ramp(1, 150));
  GraphOn(pic, data).Draw();

  // Draw removes the 50 oldest samples from the caller's own collection, so the owner of the data
  // sees it shrink.
  EXPECT_EQ(ItemsOf(*data), Ramp(51, 100));
  Calls lines = pic->Lines();
  ASSERT_EQ(lines.size(), 100u);
  // The oldest sample left is 51, at y = 50 - 25.5 = 24.5.
  EXPECT_EQ(lines.front(), RecordingSurface::LineOf(2, 24.5f, 2, 24.5f, kLine));
  // Index 48 is the segment from slot 48 to slot 49. Slot i now holds 50 + i, so it joins sample
  // 98 at y = 1 to sample 99 at y = 0.5.
  EXPECT_EQ(lines[48], RecordingSurface::LineOf(96, 1, 98, 0.5f, kLine)) << "samples 98 and 99";
}

TEST(clsLineGraph, FewerThan100SamplesEndTheLineAfterTheLast) {
  for (int count : {1, 3, 99}) {
    auto pic = std::make_shared<RecordingSurface>(200, 50);
    auto data = Samples(std::vector<int32_t>(count, 40));
    GraphOn(pic, data).Draw();

    std::vector<Point> points;
    // The slots keep their width of 2 however few samples there are: 3 samples end the line at x =
    // 6, and the rest of the surface stays free.
    for (int i = 1; i <= count; ++i) points.push_back({2.0 * i, 30});
    EXPECT_EQ(pic->Lines(), Segments({2, 30}, points)) << count << " samples";
    EXPECT_EQ(data->Count(), count);
  }
}

struct BorderCase {
  int16_t border;
  int32_t borderStyle;
  Calls boxes;
};

TEST(clsLineGraph, DrawsBorderSizePlusOneNestedRectangles) {
  // Rectangle i starts at (i, i) and is given 160 - i - s and 50 - i - s, where s is the border
  // style. For i = 2 and s = 1 that makes 157 and 47. A border of zero or less draws none.
  auto box = [](float a, float w, float h) { return RecordingSurface::BoxOf(a, a, w, h, kBorder); };
  const BorderCase cases[] = {
      {2, 0, {box(0, 160, 50), box(1, 159, 49), box(2, 158, 48)}},
      {2, 1, {box(0, 159, 49), box(1, 158, 48), box(2, 157, 47)}},
      {0, 0, {}},
      {-3, 0, {}},
  };
  for (const BorderCase& c : cases) {
    auto pic = std::make_shared<RecordingSurface>(160, 50, c.borderStyle);
    GraphOn(pic, Samples({}), c.border).Draw();
    EXPECT_EQ(pic->Boxes(), c.boxes) << "border " << c.border << ", style " << c.borderStyle;
  }
}

// Each case's plotting area is 160 x 50: a vertical line every 8 pixels, a horizontal one every
// 5, all from the border's inset (which a negative border moves outwards).
TEST(clsLineGraph, GridOf20ColumnsAnd10Rows) {
  // The extents make up for the border on both sides: 164 - 2 * 2 and 156 + 2 * 2 both leave 160.
  struct {
    int32_t width, height;
    int16_t border;
  } const cases[] = {{160, 50, 0}, {164, 54, 2}, {156, 46, -2}};
  for (const auto& c : cases) {
    auto pic = std::make_shared<RecordingSurface>(c.width, c.height);
    GraphOn(pic, Samples({}), c.border, true).Draw();

    float b = c.border;
    Calls grid;
    // The columns are boxes that share the corner (b, b) and grow by 8 up to 160. The 10 rows
    // follow in the same way, growing by 5 up to 50, and the comparison depends on this order.
    for (int k = 1; k <= 20; ++k)
      grid.push_back(RecordingSurface::BoxOf(b, b, 8.0f * static_cast<float>(k), 50, kGrid));
    for (int k = 1; k <= 10; ++k)
      grid.push_back(RecordingSurface::BoxOf(b, b, 160, 5.0f * static_cast<float>(k), kGrid));
    Calls boxes = pic->Boxes();
    // A border of 2 records 3 boxes ahead of the grid. Borders of 0 and -2 record none, so there
    // the grid begins at the first box.
    size_t borderBoxes = c.border > 0 ? c.border + 1 : 0;
    ASSERT_EQ(boxes.size(), borderBoxes + grid.size()) << "border " << c.border;
    EXPECT_EQ(Calls(boxes.begin() + borderBoxes, boxes.end()), grid) << "border " << c.border;
  }
}

TEST(clsLineGraph, WithoutSurfaceDrawsNothingAndKeepsTheCollection) {
  auto data = Samples(Ramp(1, 150));
  clsLineGraph graph = GraphOn(nullptr, data);
  graph.Draw();
  // Trimming belongs to a drawing that gets as far as the line; without a surface the 50 surplus
  // samples stay.
  EXPECT_EQ(data->Count(), 150);
}

TEST(clsLineGraph, WithoutCollectionStopsAfterBorderAndGrid) {
  auto pic = std::make_shared<RecordingSurface>(160, 50);
  GraphOn(pic, nullptr, 1, true).Draw();
  // One clear, two rectangles for a border of 1, then 20 columns and 10 rows.
  EXPECT_EQ(pic->calls.size(), 1u + 2u + 30u);
  EXPECT_TRUE(pic->Lines().empty());
}

// 2b, i + s and the border loop's counter are 16-bit: an overflow ends the call where it
// happens, before the collection is trimmed and before any line.
TEST(clsLineGraph, SixteenBitOverflowEndsTheCall) {
  // The range is -32768 to 32767. Doubling 16384 gives 32768 and doubling -16385 gives -32770,
  // both outside it. With a border of 32767 and style 0, rectangles 0 to 32767 are drawn before
  // the counter fails; with style 1 the last sum, 32767 + 1, fails before its rectangle is drawn.
  struct {
    int16_t border;
    int32_t borderStyle;
    size_t boxes;
  } const cases[] = {
      {16384, 0, 16385},  // the whole border, then 2b overflows in the grid
      {-16385, 0, 0},     // no border; 2b overflows in the grid
      {32767, 0, 32768},  // the counter cannot step past 32767
      {32767, 1, 32767},  // i + s overflows at i = 32767
  };
  for (const auto& c : cases) {
    auto pic = std::make_shared<RecordingSurface>(160, 50, c.borderStyle);
    auto data = Samples(Ramp(1, 150));
    GraphOn(pic, data, c.border, true).Draw();

    std::string context = "border " + std::to_string(c.border);
    // The clear comes before the arithmetic that fails, so the previous picture is gone even when
    // nothing replaces it.
    EXPECT_EQ(pic->clsCount, 1) << context;
    EXPECT_EQ(pic->Boxes().size(), c.boxes) << context;
    EXPECT_TRUE(pic->Lines().empty()) << context;
    EXPECT_EQ(data->Count(), 150) << context;
  }
}

TEST(clsLineGraph, OverflowWithoutGridEndsBeforeTheLine) {
  auto pic = std::make_shared<RecordingSurface>(160, 50);
  auto data = Samples(Ramp(1, 150));
  GraphOn(pic, data, -16385).Draw();
  EXPECT_EQ(pic->calls, Calls{Call{}});
  // The untouched count shows that 2b is worked out before the collection is trimmed, with or
  // without a grid.
  EXPECT_EQ(data->Count(), 150);
}

TEST(clsLineGraph, AFailingSurfaceCallKeepsWhatWasDrawn) {
  auto pic = std::make_shared<RecordingSurface>(200, 50);
  pic->failAtCall = 5;  // Cls, then the fourth segment
  GraphOn(pic, Samples(std::vector<int32_t>(100, 0))).Draw();
  // The failing fifth call is not recorded, which leaves the clear and three segments.
  EXPECT_EQ(pic->calls.size(), 4u);
  EXPECT_EQ(pic->Lines().size(), 3u);
}

// A surface whose extents are not plain numbers, or a point that no single can hold.
class OddSurface : public RecordingSurface {
 public:
  OddSurface(float width, float height) : width_(width), height_(height) {}
  float ScaleWidth() const override { return width_; }
  float ScaleHeight() const override { return height_; }

 private:
  float width_, height_;
};

TEST(clsLineGraph, FloatingPointFaultEndsTheCall) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::vector<int32_t> deepDip(100, 0);
  // Samples 1 and 2 are 0 and lie at y = 3e38, which a single can hold. The third lies at 3e38 +
  // 2147483648 / 100 * 3e38, about 6e45 and beyond the largest single of about 3.4e38, so two
  // segments are drawn before the fault.
  deepDip[2] = std::numeric_limits<int32_t>::min();
  struct {
    std::string name;
    float width, height;
    size_t lines;
  } const cases[] = {
      {"NaN width", kNaN, 50, 0},
      {"infinite height", 200, kInf, 0},
      {"third point beyond single range", 200, 3e38f, 2},
  };
  for (const auto& c : cases) {
    auto pic = std::make_shared<OddSurface>(c.width, c.height);
    // The grid is switched on just for the two cases that expect no line.
    GraphOn(pic, Samples(deepDip), 0, c.lines > 0 ? false : true).Draw();
    EXPECT_EQ(pic->clsCount, 1) << c.name;
    EXPECT_EQ(pic->Lines().size(), c.lines) << c.name;
  }
}

}  // namespace
