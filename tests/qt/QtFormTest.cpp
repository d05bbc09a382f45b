#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <thread>

#include "QtTestSupport.h"
#include "qt/QtForm.h"
#include "qt/QtFormWindow.h"
#include "qt/QtLabel.h"
#include "qt/QtPictureBox.h"
#include "qt/QtScreen.h"
#include "qt/QtTimer.h"
#include "runtime/RuntimeError.h"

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
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(window.windowTitle(), "Wirewatch");
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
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
  EXPECT_EQ(form->ScaleMode(), ScaleModes::vbTwips);
  EXPECT_EQ(Child<QtLabel>(*form, "Label1").geometry(), QRect(10, 20, 100, 17));
  // Inside a bordered picture box, positions count from the drawable area.
  EXPECT_EQ(Child<QtLabel>(*form, "Label2").geometry(), QRect(-10, 2, 60, 17));
  EXPECT_EQ(Child<QtLabel>(*form, "Label2").parentWidget()->pos(), QPoint(2, 2));
  EXPECT_EQ(form->Controls("Label2").Rect(), (TwipsRect{-150, 30, 900, 255}));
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
  EXPECT_THROW(form->Move(0, 0, -15, 15), RuntimeError);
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

TEST_F(QtFormTest, ScreenIsTheWholeScreenInTwips) {
  const Screen& screen = runtime->ScreenInfo();
  const QRect pixels = QGuiApplication::primaryScreen()->geometry();
  ASSERT_EQ(screen.TwipsPerPixelX(), 15) << "offscreen logical DPI is 96";
  EXPECT_EQ(screen.TwipsPerPixelY(), 15);
  EXPECT_EQ(screen.Width(), pixels.width() * 15);
  EXPECT_EQ(screen.Height(), pixels.height() * 15);
}

TEST_F(QtFormTest, ControlsByNameAndKind) {
  FormLayout layout = SmallLayout();
  layout.Controls.push_back(TimerOf("Timer1", 500));
  auto form = Make(layout);
  EXPECT_EQ(form->Controls("label1").Caption(), "Bytes");  // names ignore case
  EXPECT_EQ(form->Timers("Timer1").Interval(), 500);
  EXPECT_TRUE(form->Timers("Timer1").Enabled());
  EXPECT_NE(form->Picture("Picture2"), nullptr);
  for (auto lookup : std::vector<std::function<void()>>{
           [&] { form->Controls("Nothing"); }, [&] { form->Picture("Label1"); },
           [&] { form->Timers("Label1"); }, [&] { form->Images("Timer1"); }}) {
    try {
      lookup();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), 9);
    }
  }
  FormLayout orphan = SmallLayout();
  orphan.Controls.push_back(LabelAt("Lost", "Picture9", {0, 0, 100, 100}));
  EXPECT_THROW(Make(orphan), RuntimeError);
}

TEST_F(QtFormTest, WindowStateAndFocus) {
  auto form = Make();
  EXPECT_EQ(form->WindowState(), WindowStates::vbNormal);
  EXPECT_THROW(form->SetFocus(), RuntimeError) << "a hidden window cannot take the focus";
  form->Show();
  EXPECT_NO_THROW(form->SetFocus());
  form->WindowState(WindowStates::vbMinimized);
  EXPECT_EQ(form->WindowState(), WindowStates::vbMinimized);
  form->WindowState(WindowStates::vbNormal);
  EXPECT_EQ(form->WindowState(), WindowStates::vbNormal);
  EXPECT_THROW(form->WindowState(7), RuntimeError);
}

// --- mouse ------------------------------------------------------------------------------

class QtFormMouseTest : public QtFormTest {
 protected:
  void SetUp() override {
    form = Make();
    form->Show();
  }
  std::unique_ptr<QtForm> form;
};

TEST_F(QtFormMouseTest, ClickReachesTheClickedControlOnly) {
  struct Case {
    const char* widget;
    const char* source;
  };
  for (const Case& c : {Case{"Label2", "Label2"}, Case{"Label1", "Label1"},
                        Case{"Picture2", "Picture2"}, Case{"Main", "Main"}}) {
    sink.events.clear();
    QWidget* widget = c.widget == std::string("Main")
                          ? &form->Window()
                          : form->Window().findChild<QWidget*>(c.widget);
    ASSERT_NE(widget, nullptr) << c.widget;
    // A point of the widget that no child covers.
    const QPoint at = c.widget == std::string("Main") ? QPoint(190, 5) : QPoint(12, 5);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(sink.Sources(), std::vector<std::string>{c.source}) << c.widget;
    EXPECT_EQ(sink.Of(c.source),
              (std::vector<FormEvent>{FormEvent::MouseDown, FormEvent::MouseUp, FormEvent::Click}))
        << c.widget;
  }
}

TEST_F(QtFormMouseTest, ClickOnAPictureBoxOutsideItsLabels) {
  QWidget& client = form->Window().findChild<QtPictureBox*>("Picture1")->Client();
  QTest::mouseClick(&client, Qt::LeftButton, Qt::NoModifier, QPoint(80, 30));
  EXPECT_EQ(sink.Sources(), std::vector<std::string>{"Picture1"});
  EXPECT_EQ(sink.Count(FormEvent::Click), 1);
}

TEST_F(QtFormMouseTest, ArgumentsInTheSourcesUnit) {
  auto* label = form->Window().findChild<QtLabel*>("Label1");
  QTest::mouseClick(label, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
  ASSERT_EQ(sink.events.size(), 3u);
  for (const RecordedEvent& e : sink.events) {
    EXPECT_EQ(e.args.Button, 2);
    EXPECT_EQ(e.args.Shift, 1);
    EXPECT_EQ(e.args.X, 75);
    EXPECT_EQ(e.args.Y, 90);
  }
  // A picture box in pixels reports pixels of its drawable area.
  form->Picture("Picture2")->ScaleMode(ScaleModes::vbPixels);
  sink.events.clear();
  QTest::mouseClick(form->Window().findChild<QtPictureBox*>("Picture2"), Qt::MiddleButton,
                    Qt::NoModifier, QPoint(7, 8));
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(sink.events[0].args.Button, 4);
  EXPECT_EQ(sink.events[0].args.X, 7);
  EXPECT_EQ(sink.events[0].args.Y, 8);
}

TEST_F(QtFormMouseTest, DoubleClickGivesOneClickAndADblClick) {
  // On the window, so that Qt itself turns the second press into a double click.
  QTest::mouseDClick(form->Window().windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 5));
  std::vector<FormEvent> buttons = sink.Of("Main");
  std::erase(buttons, FormEvent::MouseMove);  // the pointer's arrival
  EXPECT_EQ(buttons,
            (std::vector<FormEvent>{FormEvent::MouseDown, FormEvent::MouseUp, FormEvent::Click,
                                    FormEvent::DblClick, FormEvent::MouseUp}));
}

TEST_F(QtFormMouseTest, ReleaseElsewhereIsNoClickAndMovesAreReported) {
  auto* label = form->Window().findChild<QtLabel*>("Label1");
  QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
  EXPECT_EQ(sink.Of("Label1"), (std::vector<FormEvent>{FormEvent::MouseDown, FormEvent::MouseUp}));
  sink.events.clear();
  QTest::mouseMove(label, QPoint(20, 4));
  QTest::mouseMove(&form->Window(), QPoint(190, 70));
  EXPECT_EQ(sink.Sources(), (std::vector<std::string>{"Label1", "Main"}));
  EXPECT_EQ(sink.Count(FormEvent::MouseMove), 2);
  EXPECT_EQ(sink.events.back().args.Button, 0);
  EXPECT_EQ(sink.events.back().args.X, 190 * 15);
}

TEST_F(QtFormMouseTest, AFailingHandlerLosesOnlyItsEvent) {
  sink.react = [](const RecordedEvent& e) {
    if (e.event == FormEvent::MouseDown) throw RuntimeError(ErrorNumber::Overflow);
    if (e.event == FormEvent::MouseUp) throw 42;
  };
  QTest::mouseClick(&form->Window(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 5));
  EXPECT_EQ(sink.Of("Main"),
            (std::vector<FormEvent>{FormEvent::MouseDown, FormEvent::MouseUp, FormEvent::Click}));
}

// --- unload and end ------------------------------------------------------------------------

TEST_F(QtFormTest, UnloadRaisesQueryUnloadThenUnloadOnceEvenWhenAskedAgain) {
  auto form = Make();
  form->Show();
  sink.react = [&](const RecordedEvent&) { form->Unload(); };  // every handler asks again
  form->Unload();
  EXPECT_EQ(sink.Of("Main"), (std::vector<FormEvent>{FormEvent::QueryUnload, FormEvent::Unload}));
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->Loaded());
  sink.events.clear();
  form->Unload();
  form->Show();
  QTest::mouseClick(&form->Window(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 5));
  EXPECT_TRUE(sink.events.empty()) << "an unloaded form raises nothing";
}

TEST_F(QtFormTest, CloseFromOutsideUnloadsAndEndsTheLoop) {
  auto form = Make();
  sink.react = [&](const RecordedEvent& e) {
    if (e.event == FormEvent::Load) {
      form->Show();
      QTimer::singleShot(0, &form->Window(), [&] { form->Window().close(); });
    }
  };
  EXPECT_EQ(runtime->Run(*form), 0);
  EXPECT_EQ(sink.Of("Main"),
            (std::vector<FormEvent>{FormEvent::Load, FormEvent::QueryUnload, FormEvent::Unload}));
}

TEST_F(QtFormTest, EndStopsEveryEventAndRunReturns) {
  FormLayout layout = SmallLayout();
  layout.Controls.push_back(TimerOf("Timer1", 10));
  auto form = Make(layout);
  sink.react = [&](const RecordedEvent& e) {
    if (e.event == FormEvent::Timer && sink.Count(FormEvent::Timer) == 2) {
      runtime->End();
      form->Unload();  // after End, nothing more reaches the sink
      QTest::qWait(50);
    }
  };
  EXPECT_EQ(runtime->Run(*form), 0);
  EXPECT_EQ(sink.Count(FormEvent::Timer), 2);
  EXPECT_EQ(sink.Count(FormEvent::QueryUnload), 0);
  EXPECT_TRUE(runtime->Ended());
}

TEST_F(QtFormTest, EndDuringLoadNeverEntersTheLoop) {
  FormLayout layout = SmallLayout();
  layout.Controls.push_back(TimerOf("Timer1", 1));
  auto form = Make(layout);
  sink.react = [&](const RecordedEvent& e) {
    if (e.event == FormEvent::Load) runtime->End();
  };
  EXPECT_EQ(runtime->Run(*form), 0);
  EXPECT_EQ(sink.Of("Main"), std::vector<FormEvent>{FormEvent::Load});
  EXPECT_EQ(sink.Count(FormEvent::Timer), 0);
}

// --- timers ---------------------------------------------------------------------------------

TEST_F(QtFormTest, TimersTickOnlyOnceTheLoopRuns) {
  FormLayout layout = SmallLayout();
  layout.Controls.push_back(TimerOf("Timer1", 20));
  layout.Controls.push_back(TimerOf("tmrGraph", 30));
  layout.Controls.push_back(TimerOf("Off", 10, false));
  auto form = Make(layout);
  int ticksDuringLoad = -1;
  sink.react = [&](const RecordedEvent& e) {
    if (e.event == FormEvent::Load) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      ticksDuringLoad = sink.Count(FormEvent::Timer);
    }
    if (sink.Of("Timer1").size() >= 3 && sink.Of("tmrGraph").size() >= 2) runtime->End();
  };
  EXPECT_EQ(runtime->Run(*form), 0);
  EXPECT_EQ(ticksDuringLoad, 0);
  EXPECT_TRUE(sink.Of("Off").empty());
  form->Timers("Off").Enabled(true);
  EXPECT_TRUE(form->Timers("Off").Enabled());
}

TEST_F(QtFormTest, AHeldTimerIsSilentAndTicksAgainOnceLetGo) {
  FormLayout layout = SmallLayout();
  layout.Controls.push_back(TimerOf("Timer1", 10));
  auto form = Make(layout);
  int ticksWhileHeld = -1;
  sink.react = [&](const RecordedEvent& e) {
    if (e.event != FormEvent::Timer) return;
    const int ticks = sink.Count(FormEvent::Timer);
    if (ticks == 3) runtime->End();
    if (ticks != 1) return;
    form->Timers("Timer1").Hold(true);
    form->Timers("Timer1").Hold(true);
    QTimer::singleShot(100, [&] {
      ticksWhileHeld = sink.Count(FormEvent::Timer) - 1;
      form->Timers("Timer1").Hold(false);
    });
  };
  QTimer::singleShot(5000, [&] { runtime->End(); });
  runtime->Run(*form);
  EXPECT_EQ(ticksWhileHeld, 0);
  EXPECT_EQ(sink.Count(FormEvent::Timer), 3);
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

TEST_F(QtFormTest, DisabledTimerIsSilentAndAMessageBoxLetsTicksRun) {
  FormLayout layout = SmallLayout();
  layout.Controls.push_back(TimerOf("Timer1", 10));
  auto form = Make(layout);
  int ticksInBox = 0;
  sink.react = [&](const RecordedEvent& e) {
    if (e.event != FormEvent::Load) return;
    QTimer::singleShot(200, [&] {
      ticksInBox = sink.Count(FormEvent::Timer);
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Title");
      EXPECT_EQ(box->text(), "IP Helper is not supported by this system.");
      box->accept();
    });
    runtime->MsgBox("IP Helper is not supported by this system.", "Title");
    form->Timers("Timer1").Enabled(false);
    const int before = sink.Count(FormEvent::Timer);
    runtime->DoEvents();
    QTest::qWait(50);
    EXPECT_EQ(sink.Count(FormEvent::Timer), before);
    runtime->End();
  };
  runtime->Run(*form);
  EXPECT_GT(ticksInBox, 0) << "a modal box runs a nested loop";
}

}  // namespace
