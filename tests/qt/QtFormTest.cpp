#include <gtest/gtest.h>

#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtLabel.h"
#include "qt/forms/QtPictureBox.h"
#include "qt/forms/QtTimer.h"
#include "support/QtTestSupport.h"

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
  // An ordinary window to Qt, which would make a tool window a transient of its own (on X11 the
  // window is a utility window, X11WindowState::Utility).
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_FALSE(
      flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
  // The layout's rectangle (100, 50, 200 x 100 px) is the outer one as Windows has it: the client
  // area is that less 3-pixel borders and a 16-pixel small caption. The offscreen platform's
  // own 2-pixel frame goes around the client area and ends where the outer rectangle ends.
  EXPECT_EQ(window.geometry(), QRect(104, 70, 194, 78));
  EXPECT_EQ(window.frameGeometry(), QRect(102, 68, 198, 82));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_EQ(form->Rect(), (TwipsRect{1500, 750, 3000, 1500}));
  EXPECT_EQ(Child<QtLabel>(*form, "Label1").geometry(), QRect(10, 20, 100, 17));
  // Inside a bordered picture box, positions count from the drawable area.
  EXPECT_EQ(Child<QtLabel>(*form, "Label2").geometry(), QRect(-10, 2, 60, 17));
  EXPECT_EQ(Child<QtLabel>(*form, "Label2").parentWidget()->pos(), QPoint(2, 2));
}

TEST_F(QtFormTest, OuterRectangleKeepsTheTwipsAskedForWhileThePixelsStay) {
  auto form = Make();
  QtFormWindow& window = form->Window();
  form->Move(12820, 8435, 2520, 2635);  // 854.67, 562.33, 168, 175.67 pixels
  EXPECT_EQ(window.size(), QSize(162, 153)) << "the client area Windows gives at 96 DPI";
  EXPECT_EQ(window.frameGeometry(), QRect(856, 580, 166, 157)) << "ending at 1022, 737";
  EXPECT_EQ(form->Rect(), (TwipsRect{12820, 8435, 2520, 2635}));
  form->Show();
  form->Hide();
  form->Show();
  EXPECT_EQ(form->Rect(), (TwipsRect{12820, 8435, 2520, 2635}));
  EXPECT_EQ(window.frameGeometry(), QRect(856, 580, 166, 157));
  // Moved by other means, as a window manager keeps a window off its panel: the pixels count,
  // the outer rectangle still ends where the frame ends, and the size stays.
  window.move(100, 200);  // the frame's top-left corner
  EXPECT_EQ(form->Rect(), (TwipsRect{1470, 2730, 2520, 2635}));
  const TwipsRect moved = form->Rect();
  form->Move(moved.Left, moved.Top, moved.Width, moved.Height);
  EXPECT_EQ(window.frameGeometry(), QRect(100, 200, 166, 157)) << "placed by what it read";
  EXPECT_EQ(form->Rect(), moved);
}

// An outer rectangle too small to hold the Windows frame leaves a client area of one pixel; it
// still reads back as asked, and a larger one afterwards gets its full client area.
TEST_F(QtFormTest, OuterRectangleSmallerThanTheFrame) {
  auto form = Make();
  for (const TwipsRect& asked : {TwipsRect{1500, 1500, 0, 0}, TwipsRect{1500, 1500, 45, 300},
                                 TwipsRect{1500, 1500, 2520, 2635}}) {
    form->Move(asked.Left, asked.Top, asked.Width, asked.Height);
    EXPECT_EQ(form->Rect(), asked);
  }
  EXPECT_EQ(form->Window().size(), QSize(162, 153));
  form->Move(1500, 1500, 0, 0);
  EXPECT_EQ(form->Window().size(), QSize(1, 1));
  EXPECT_EQ(form->Window().frameGeometry().bottomRight(), QPoint(99, 99)) << "ends at 100, 100";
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
