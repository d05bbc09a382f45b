#include <gtest/gtest.h>

#include "qt/ToolWindowFrame.h"
#include "support/PrintGeometry.h"

namespace {

// As Windows scales its metrics: in proportion to the DPI, to the nearest pixel.
TEST(ToolWindowFrameTest, BordersAndSmallCaptionScaleWithTheDpi) {
  struct Case {
    double dpiX, dpiY;
    QMargins margins;
  } cases[] = {
      {96, 96, {3, 20, 3, 3}},   {120, 120, {4, 25, 4, 4}}, {144, 144, {5, 31, 5, 5}},
      {192, 192, {6, 40, 6, 6}}, {96, 192, {3, 40, 3, 6}},  {0, -1, {3, 20, 3, 3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToolWindowFrame(c.dpiX, c.dpiY).Margins(), c.margins) << c.dpiX << " x " << c.dpiY;
}

// The monitor's outer rectangle at 96 DPI, 168 x 175 px ending at 1022, 737: the client area is
// the one Windows gives, whatever frame is drawn around it, and that frame ends there too.
TEST(ToolWindowFrameTest, ClientAreaUnderEveryFrameEndsWithTheOuterRectangle) {
  const ToolWindowFrame frame(96, 96);
  const QRect outer(854, 562, 168, 175);
  struct Case {
    const char* drawnBy;
    QMargins drawn;
    QRect client;
  } cases[] = {
      {"nothing", {}, {860, 585, 162, 152}},
      {"KWin", {0, 29, 0, 0}, {860, 585, 162, 152}},
      {"xfwm4", {5, 29, 5, 5}, {855, 580, 162, 152}},
      {"the offscreen platform", {2, 2, 2, 2}, {858, 583, 162, 152}},
  };
  for (const Case& c : cases) {
    const QRect client = frame.Client(outer, c.drawn);
    EXPECT_EQ(client, c.client) << c.drawnBy;
    EXPECT_EQ(client.marginsAdded(c.drawn).bottomRight(), outer.bottomRight()) << c.drawnBy;
  }
  EXPECT_EQ(frame.OuterSize(QSize(162, 152)), outer.size());
  EXPECT_EQ(frame.ClientSize(QSize(5, 20)), QSize(1, 1)) << "never empty";
  EXPECT_EQ(ToolWindowFrame(192, 192).ClientSize(QSize(336, 350)), QSize(324, 304));
}

}  // namespace
