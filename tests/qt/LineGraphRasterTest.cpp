/*
 * Draws a line graph into a real Qt picture box, grabs the widget as an image and checks single
 * pixels. The test and the graph share one history collection, so the test can change the samples
 * in place and call Draw again to get a second picture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graph/clsLineGraph.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtPictureBox.h"
#include "support/QtTestSupport.h"

namespace {

// The monitor's graph configuration on a real 160 x 50 picture box: a white line on black.
TEST(LineGraphRasterTest, WhiteLineLandsOnTheSamplesPixels) {
  auto runtime = MakeRuntime();
  RecordingSink sink;
  FormLayout layout = SmallLayout();
  layout.Controls = {ControlBuilder::PictureBox("Picture2", "Main", {20, 120, 2400, 760})};
  auto form = runtime->CreateForm(layout, sink);
  form->Show();

  auto history = std::make_shared<Collection<int32_t>>();
  // Odd samples keep their index and even ones count down from 100, giving 1, 98, 3, 96 and so on
  // to 0, so neighbours lie far apart at both ends.
  for (int32_t i = 1; i <= 100; ++i) history->Add(i % 2 ? i : 100 - i);  // a zigzag
  clsLineGraph graph;
  graph.PictureBox(form->Picture("Picture2"));
  graph.DataCollection(history);
  graph.GridColor(0xFFFFFF);
  graph.GridVisible(false);
  graph.PicForeground(0xFFFFFF);
  graph.Draw();

  QWidget* box = static_cast<QtForm&>(*form).Window().findChild<QtPictureBox*>("Picture2");
  const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(160, 50));
  const QRgb white = qRgb(255, 255, 255);
  int whiteCount = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 160; ++x) {
      const QRgb p = image.pixel(x, y);
      // Pure white or pure black, nothing between: smoothed line edges would fail here.
      EXPECT_TRUE(p == white || p == qRgb(0, 0, 0)) << x << "," << y;
      whiteCount += p == white;
    }
  // Sample i sits at x = 160 - (101 - i) * 1.6 + 2, y = 50 - v * 0.5.
  for (int32_t i = 1; i <= 100; ++i) {
    const double x = 160 - (101 - i) * 1.6 + 2, y = 50 - history->Item(i) * 0.5;
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    // Samples that round to just outside the picture are skipped. Sample 100 has x = 160.4, which
    // rounds to column 160, and a value of 1 has y = 49.5, which rounds to row 50.
    if (px < 160 && py < 50) {
      EXPECT_EQ(image.pixel(px, py), white) << "sample " << i;
    }
  }
  EXPECT_EQ(image.pixel(0, 25), qRgb(0, 0, 0)) << "nothing left of x = 2";
  EXPECT_EQ(image.pixel(1, 49), qRgb(0, 0, 0));
  EXPECT_LT(whiteCount, 160 * 50 / 2) << "a line, not a fill";

  // All zeros lie on y = 50, one row below the picture: the graph looks empty.
  for (int32_t i = 1; i <= 100; ++i) history->Item(i) = 0;
  // Draw has to clear the zigzag first, or its white pixels would still be found below.
  graph.Draw();
  const QImage empty = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  bool any = false;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 160; ++x) any |= empty.pixel(x, y) != qRgb(0, 0, 0);
  EXPECT_FALSE(any);
}

}  // namespace
