/*
 * Draws on surfaces and compares the resulting image pixel by pixel: which pixels lines and boxes
 * touch, where they are clipped, and how clearing and scale units behave. One fixture draws on a
 * bare 10 x 8 surface counted in pixels. The other has the run time build a form and reaches its
 * picture boxes both through the form interface and as Qt widgets. In both, the application object
 * is made before anything is drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtPictureBox.h"
#include "qt/forms/QtSurface.h"
#include "runtime/RuntimeError.h"
#include "support/QtTestSupport.h"

namespace {

// The drawing calls take red in the low byte and QRgb keeps it in a higher one; white reads the
// same in both orders.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr QRgb kWhiteRgb = qRgb(255, 255, 255);
constexpr QRgb kBlackRgb = qRgb(0, 0, 0);

// The pixels of `image` in `color`, as "x,y" text for readable failures.
std::vector<std::string> PixelsOf(const QImage& image, QRgb color) {
  std::vector<std::string> found;
  // Rows are the outer loop, so expected lists are ordered by y and then x, whatever the direction
  // of the line drawn.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == color) found.push_back(std::to_string(x) + "," + std::to_string(y));
  return found;
}

class QtSurfaceTest : public ::testing::Test {
 protected:
  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();  // the application object
  QtSurface surface{QSize(10, 8), 0, 0, 15, 15};
  void SetUp() override { surface.ScaleMode(ScaleModes::vbPixels); }
};

TEST_F(QtSurfaceTest, LinesIncludeBothEndsAndAreClipped) {
  struct Case {
    const char* what;
    float x1, y1, x2, y2;
    std::vector<std::string> pixels;
  };
  // The image has columns 0 to 9 and rows 0 to 7, so y = 8 and x = 10 are the first coordinates
  // outside. In the rounding case 1.4 gives 1, 2.6 gives 3 and 0.6 gives 1: row 1, columns 1 to 3.
  const Case cases[] = {
      {"horizontal", 2, 3, 5, 3, {"2,3", "3,3", "4,3", "5,3"}},
      {"backwards", 5, 3, 2, 3, {"2,3", "3,3", "4,3", "5,3"}},
      {"a dot", 4, 4, 4, 4, {"4,4"}},
      {"diagonal", 0, 0, 2, 2, {"0,0", "1,1", "2,2"}},
      {"rounded to the nearest pixel", 1.4f, 0.6f, 2.6f, 0.6f, {"1,1", "2,1", "3,1"}},
      {"one row below the last", 0, 8, 9, 8, {}},
      {"right of the last column", 10, 0, 10, 7, {}},
      {"far beyond both ends",
       -1e9f,
       7,
       1e9f,
       7,
       {"0,7", "1,7", "2,7", "3,7", "4,7", "5,7", "6,7", "7,7", "8,7", "9,7"}},
      {"entering from above", 1, -1e6f, 1, 1, {"1,0", "1,1"}},
  };
  for (const Case& c : cases) {
    surface.Cls();
    surface.Line(c.x1, c.y1, c.x2, c.y2, kWhite);
    EXPECT_EQ(PixelsOf(surface.Image(), kWhiteRgb), c.pixels) << c.what;
  }
}

TEST_F(QtSurfaceTest, BoxOutlinesBothCornersAndLeavesTheInside) {
  surface.Box(6, 5, 2, 1, 0x0000FF);  // corners in any order; red in the low byte
  const std::vector<std::string> red = PixelsOf(surface.Image(), qRgb(255, 0, 0));
  // Columns 2 to 6 and rows 1 to 5: four sides of 5, less the 4 corners counted twice, make 16.
  EXPECT_EQ(red.size(), 16u) << "a 5 x 5 outline";
  for (const char* p : {"2,1", "6,1", "2,5", "6,5", "4,1", "2,3"})
    EXPECT_NE(std::find(red.begin(), red.end(), p), red.end()) << p;
  EXPECT_EQ(surface.Image().pixel(4, 3), kBlackRgb) << "unfilled";
  surface.Cls();
  surface.Box(0, 0, 10, 8, kWhite);  // the right and bottom edges fall outside
  // What remains is the top row of 10 and the left column of 8, which share the pixel 0,0.
  EXPECT_EQ(PixelsOf(surface.Image(), kWhiteRgb).size(), 10u + 7u);
}

TEST_F(QtSurfaceTest, BackColorClearsAndClsFillsWithIt) {
  surface.Line(0, 0, 9, 7, kWhite);
  surface.BackColor(0x00FF00);
  EXPECT_EQ(surface.BackColor(), 0x00FF00u);
  EXPECT_EQ(PixelsOf(surface.Image(), qRgb(0, 255, 0)).size(), 80u);
  surface.Line(0, 0, 9, 0, kWhite);
  surface.Cls();
  EXPECT_EQ(PixelsOf(surface.Image(), qRgb(0, 255, 0)).size(), 80u);
}

TEST_F(QtSurfaceTest, ScaleModesAndTheirUnits) {
  QtSurface twips{QSize(160, 50), 0, 0, 15, 15};
  EXPECT_EQ(twips.ScaleMode(), ScaleModes::vbTwips);
  EXPECT_FALSE(twips.AutoRedraw());
  EXPECT_FLOAT_EQ(twips.ScaleWidth(), 2400);
  EXPECT_FLOAT_EQ(twips.ScaleHeight(), 750);
  twips.Line(0, 0, 150, 0, kWhite);  // 10 pixels in twips
  // 150 / 15 = 10, and both ends are drawn, so columns 0 to 10 are lit.
  EXPECT_EQ(PixelsOf(twips.Image(), kWhiteRgb).size(), 11u);
  twips.ScaleMode(ScaleModes::vbPixels);
  EXPECT_FLOAT_EQ(twips.ScaleWidth(), 160);
  EXPECT_FLOAT_EQ(twips.ScaleHeight(), 50);
  twips.ScaleMode(5);  // inches
  EXPECT_FLOAT_EQ(twips.ScaleWidth(), 2400.0f / 1440);
  for (int32_t bad : {0, 8, -1}) {
    try {
      twips.ScaleMode(bad);
      ADD_FAILURE() << bad;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), 5) << bad;
    }
  }
  EXPECT_EQ(twips.ScaleMode(), 5) << "a refused mode leaves the unit";
  // NaN and infinity have no pixel, and converting them to an integer is undefined in C++, so they
  // must be refused before that.
  EXPECT_THROW(twips.Line(std::nanf(""), 0, 1, 1, kWhite), RuntimeError);
  EXPECT_THROW(twips.Box(0, std::numeric_limits<float>::infinity(), 1, 1, kWhite), RuntimeError);
}

// Picture boxes as the form builds them.
class QtPictureBoxTest : public ::testing::Test {
 protected:
  // The form is declared last and so destroyed first, while the sink and the run time it was
  // created with still exist.
  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();
  RecordingSink sink;
  std::unique_ptr<Form> form;

  QtPictureBox& Box(const char* name) {
    // findChild gives null for an unknown name, so the name must be that of a picture box in the
    // layout.
    return *static_cast<QtForm&>(*form).Window().findChild<QtPictureBox*>(name);
  }
};

TEST_F(QtPictureBoxTest, DrawableAreaBorderAndBackColour) {
  FormLayout layout = SmallLayout();
  layout.Controls = {
      ControlBuilder::PictureBox("Picture2", "Main", {20, 120, 2400, 760}),
      ControlBuilder::PictureBox("Picture1", "Main", {20, 960, 2415, 1275})
          .BorderStyle(1)
          .BackColor(0x400000),
  };
  form = runtime->CreateForm(layout, sink);
  auto graph = form->Picture("Picture2");
  graph->ScaleMode(ScaleModes::vbPixels);
  EXPECT_EQ(graph->ScaleWidth(), 160);
  // 760 / 15 is 50.67; the part of a pixel is dropped, not rounded up to 51.
  EXPECT_EQ(graph->ScaleHeight(), 50);
  EXPECT_EQ(graph->BorderStyle(), 0);
  EXPECT_EQ(graph->BackColor(), 0u) << "black by default";
  auto panel = form->Picture("Picture1");
  EXPECT_EQ(panel->BorderStyle(), 1);
  EXPECT_EQ(panel->BackColor(), 0x400000u);
  // 2415 x 1275 twips are 161 x 85 pixels; less 2 on each side, 157 x 81 remain.
  EXPECT_FLOAT_EQ(panel->ScaleWidth(), (161 - 4) * 15) << "a single border takes 2 pixels a side";
  EXPECT_FLOAT_EQ(panel->ScaleHeight(), (85 - 4) * 15);
  EXPECT_EQ(Box("Picture1").Client().geometry(), QRect(2, 2, 157, 81));
}

TEST_F(QtPictureBoxTest, DrawingPersistsThroughHideAndShow) {
  form = runtime->CreateForm(SmallLayout(), sink);
  form->Show();
  auto surface = form->Picture("Picture2");
  surface->ScaleMode(ScaleModes::vbPixels);
  surface->Line(0, 10, 79, 10, kWhite);
  surface->Box(5, 20, 15, 30, 0x0000FF);
  form->Hide();
  form->Show();
  // Nothing is drawn after the second Show, so these pixels can only come from what the surface
  // kept.
  const QImage shown = Box("Picture2").grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.pixel(0, 10), kWhiteRgb);
  EXPECT_EQ(shown.pixel(79, 10), kWhiteRgb);
  EXPECT_EQ(shown.pixel(5, 25), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(10, 25), kBlackRgb);
  EXPECT_EQ(shown.pixel(40, 35), kBlackRgb);
  // The surface outlives its window.
  form.reset();
  EXPECT_NO_THROW(surface->Line(0, 0, 5, 5, kWhite));
}

}  // namespace
