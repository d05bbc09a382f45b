#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "qt/QtForm.h"
#include "qt/QtFormWindow.h"
#include "qt/QtLabel.h"
#include "qt/QtPictureBox.h"
#include "qt/QtTimer.h"

namespace {

class QtFormTest : public ::testing::Test {
 protected:
  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();
  RecordingSink sink;

  std::unique_ptr<QtForm> Make(const FormLayout& layout = SmallLayout()) {
    auto form = runtime->CreateForm(layout, sink);
    return std::unique_ptr<QtForm>(static_cast<QtForm*>(form.release()));
  }
  template <class T>
  static T& Child(QtForm& form, const char* name) {
    return *form.Window().findChild<T*>(QString::fromLatin1(name));
  }
};

TEST_F(QtFormTest, WindowIsAFixedToolWindowInTwipsBuiltHidden) {
  auto form = Make();
  QtFormWindow& window = form->Window();
  EXPECT_EQ(window.windowTitle(), "Wirewatch");
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_FALSE(
      flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
  // The offscreen platform draws a frame of 2 pixels: the layout's rectangle is the outer one.
  EXPECT_EQ(window.frameGeometry(), QRect(100, 50, 200, 100));
  EXPECT_EQ(window.geometry(), QRect(102, 52, 196, 96));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_EQ(form->Rect(), (TwipsRect{1500, 750, 3000, 1500}));
  EXPECT_EQ(Child<QtLabel>(*form, "Label1").geometry(), QRect(10, 20, 100, 17));
  // Inside a bordered picture box, positions count from the drawable area.
  EXPECT_EQ(Child<QtLabel>(*form, "Label2").geometry(), QRect(-10, 2, 60, 17));
  EXPECT_EQ(Child<QtLabel>(*form, "Label2").parentWidget()->pos(), QPoint(2, 2));
}

TEST_F(QtFormTest, TheOuterRectangleIsInWholePixelsAndFollowsTheWindow) {
  auto form = Make();
  form->Move(12820, 8435, 2520, 2635);  // 854.67, 562.33, 168, 175.67 pixels
  EXPECT_EQ(form->Window().frameGeometry(), QRect(854, 562, 168, 175));
  // Moved by other means: the pixels are what counts.
  form->Window().move(100, 200);
  EXPECT_EQ(form->Rect(), (TwipsRect{1500, 3000, 2520, 2635}));
}

// Let go, a timer ticks when its schedule says, not a whole interval later.
TEST(QtTimerSchedule, TheNextTickAfterAHoldFallsOnTheSchedule) {
  struct Case {
    int64_t elapsed;
    int64_t until;
  };
  for (const Case& c : {Case{0, 600}, Case{1, 599}, Case{1300, 500}, Case{1799, 1}, Case{1800, 600},
                        Case{int64_t{1} << 40, 224}})
    EXPECT_EQ(QtTimer::UntilNextTick(c.elapsed, 600), c.until) << "after " << c.elapsed << " ms";
}

}  // namespace
