#include <optional>
#include <sstream>

#include "support/MainFixture.h"
#include "monitor/WindowPlacement.h"

namespace {

std::string Text(const TwipsRect& r) {
  std::ostringstream out;
  out << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
  return out.str();
}

// The primary screen (1024 x 768 pixels at 15 twips each) where the desktop puts it, and the
// part of it that taskbars and panels leave, in pixels. The window's outer rectangle is
// 2520 x 2635 twips (168 x 175.7 px): where the rule leaves it inside the work area it stands 20
// twips from the right edge after start-up, on the right edge when shown from the icon, and 450
// twips above the bottom; elsewhere its frame moves just inside the work area.
TEST(Placement, TheCornerRuleRunsInThePrimaryScreensRectangleAndKeepsOutOfTheTaskbar) {
  struct Case {
    const char* desktop;
    int32_t leftPx, topPx;
    std::optional<TwipsRect> workAreaPx;
    TwipsRect startup, fromIcon;
  } cases[] = {
      {"one screen, nothing reserved",
       0,
       0,
       std::nullopt,
       {12820, 8435, 2520, 2635},
       {12840, 8435, 2520, 2635}},
      {"primary on the right of another",
       1024,
       0,
       std::nullopt,
       {28180, 8435, 2520, 2635},
       {28200, 8435, 2520, 2635}},
      {"primary below and left of another",
       -1024,
       768,
       std::nullopt,
       {-2540, 19955, 2520, 2635},
       {-2520, 19955, 2520, 2635}},
      {"mutter's 32 px top bar",
       0,
       0,
       TwipsRect{0, 32, 1024, 736},
       {12820, 8435, 2520, 2635},
       {12840, 8435, 2520, 2635}},
      {"a 30 px taskbar ends where the window does",
       0,
       0,
       TwipsRect{0, 0, 1024, 738},
       {12820, 8435, 2520, 2635},
       {12840, 8435, 2520, 2635}},
      {"Windows 10's 40 px taskbar",
       0,
       0,
       TwipsRect{0, 0, 1024, 728},
       {12820, 8285, 2520, 2635},
       {12840, 8285, 2520, 2635}},
      {"Windows 11's 48 px taskbar",
       0,
       0,
       TwipsRect{0, 0, 1024, 720},
       {12820, 8165, 2520, 2635},
       {12840, 8165, 2520, 2635}},
      {"a taskbar at the top",
       0,
       0,
       TwipsRect{0, 40, 1024, 728},
       {12820, 8435, 2520, 2635},
       {12840, 8435, 2520, 2635}},
      {"a taskbar at the right",
       0,
       0,
       TwipsRect{0, 0, 962, 768},
       {11910, 8435, 2520, 2635},
       {11910, 8435, 2520, 2635}},
      {"a taskbar at the left",
       0,
       0,
       TwipsRect{62, 0, 962, 768},
       {12820, 8435, 2520, 2635},
       {12840, 8435, 2520, 2635}},
      {"KWin's 44 px panel on a primary on the right",
       1024,
       0,
       TwipsRect{1024, 0, 1024, 724},
       {28180, 8225, 2520, 2635},
       {28200, 8225, 2520, 2635}},
      {"a work area smaller than the window",
       0,
       0,
       TwipsRect{10, 20, 100, 100},
       {150, 300, 2520, 2635},
       {150, 300, 2520, 2635}},
  };
  for (const Case& c : cases) {
    MainRig f;
    f.forms.screen.leftPx = c.leftPx;
    f.forms.screen.topPx = c.topPx;
    f.forms.screen.workAreaPx = c.workAreaPx;
    f.Start();
    EXPECT_EQ(Text(f.form().rect), Text(c.startup)) << c.desktop << ", after start-up";
    f.ShowFromIcon();
    EXPECT_EQ(Text(f.form().rect), Text(c.fromIcon)) << c.desktop << ", shown from the icon";
  }
}

TEST(Placement, InsideMovesOnlyAcrossTheSidesThatTheRectangleCrosses) {
  const TwipsRect area{100, 200, 1000, 800};
  struct Case {
    TwipsRect rect, expected;
  } cases[] = {
      {{500, 500, 100, 100}, {500, 500, 100, 100}},    // inside
      {{100, 200, 1000, 800}, {100, 200, 1000, 800}},  // the whole area
      {{1050, 500, 100, 100}, {1000, 500, 100, 100}},  // over the right edge
      {{500, 950, 100, 100}, {500, 900, 100, 100}},    // over the bottom edge
      {{50, 150, 100, 100}, {100, 200, 100, 100}},     // over the left and top edges
      {{0, 0, 2000, 2000}, {100, 200, 2000, 2000}},    // larger: the top-left corner inside
      {{5000, -5000, 10, 10}, {1090, 200, 10, 10}},    // far away
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(WindowPlacement::Inside(c.rect, area)), Text(c.expected)) << Text(c.rect);
  for (const TwipsRect& none : {TwipsRect{0, 0, 0, 0}, TwipsRect{0, 0, -5, 10}})
    EXPECT_EQ(Text(WindowPlacement::Inside({1050, 950, 100, 100}, none)), "1050,950 100x100")
        << "an empty work area moves nothing";
}

}  // namespace
