#include <gtest/gtest.h>

#include "qt/forms/ToolWindowFrame.h"
#include "support/PrintGeometry.h"

namespace {

// As Windows scales its metrics: in proportion to the DPI, to the nearest pixel.
TEST(ToolWindowFrameTest, BordersAndSmallCaptionScaleWithTheDpi) {
  struct Case {
    double dpiX, dpiY;
    QMargins margins;
  } cases[] = {
      {96, 96, {3, 19, 3, 3}},   {120, 120, {4, 24, 4, 4}}, {144, 144, {5, 29, 5, 5}},
      {192, 192, {6, 38, 6, 6}}, {96, 192, {3, 38, 3, 6}},  {0, -1, {3, 19, 3, 3}},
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
      {"nothing", {}, {860, 584, 162, 153}},
      {"KWin", {0, 29, 0, 0}, {860, 584, 162, 153}},
      {"xfwm4", {5, 29, 5, 5}, {855, 579, 162, 153}},
      {"the offscreen platform", {2, 2, 2, 2}, {858, 582, 162, 153}},
  };
  for (const Case& c : cases) {
    const QRect client = frame.Client(outer, c.drawn);
    EXPECT_EQ(client, c.client) << c.drawnBy;
    EXPECT_EQ(client.marginsAdded(c.drawn).bottomRight(), outer.bottomRight()) << c.drawnBy;
  }
  EXPECT_EQ(frame.OuterSize(QSize(162, 153)), outer.size());
  EXPECT_EQ(frame.ClientSize(QSize(5, 20)), QSize(1, 1)) << "never empty";
  EXPECT_EQ(ToolWindowFrame(192, 192).ClientSize(QSize(336, 350)), QSize(324, 306));
}

}  // namespace
