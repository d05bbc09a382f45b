/*
 * Raises clicks, double clicks, mouse events and icon messages at the main form and checks what
 * becomes of its window. Events go in through forms; their effects are read from the form's own
 * fields, from forms.log and from the recorded window-position calls. A test that compares the log
 * notes its length first, so that entries from startup and setup do not count. The logged actions
 * are compared in order, so a handler that must place the window before showing it cannot swap the
 * two unnoticed.
 */
#include "monitor/MainLayout.h"
#include "support/MainFixture.h"

namespace {

using Log = std::vector<std::string>;

class Visibility : public MainFixture {
 protected:
  void SetUp() override { Start(); }
  // Sets the fake form's fields directly instead of going through an event. Tests that compare the
  // log take their mark after this call.
  void ShowMinimised() {
    form().visible = true;
    form().windowState = WindowStates::vbMinimized;
  }
};

TEST_F(Visibility, AClickHidesTheWindowExceptOnLabel6AndLblRecv) {
  // The sources are the form itself and whatever labels and picture boxes the layout holds, so a
  // label added to the layout is expected to hide the window too unless it is exempted below.
  std::vector<std::string> sources{"Main"};
  for (const ControlLayout& c : MainLayout().Controls)
    if (c.Kind == ControlKind::Label || c.Kind == ControlKind::PictureBox)
      sources.push_back(c.Name);
  for (const std::string& source : sources) {
    // A click that hides the window would leave nothing for the next source to hide, so each pass
    // starts from a visible, minimised window.
    ShowMinimised();
    size_t mark = forms.log.size();
    forms.Click(source);
    const bool stays = source == "Label6" || source == "lblRecv";
    EXPECT_EQ(form().visible, stays) << source;
    EXPECT_EQ(forms.Actions(mark), (stays ? Log{} : Log{"WindowState 0", "Hide"})) << source;
  }
  // Hiding leaves the rectangle alone: Left is still 12820, not the 12840 that a double click on
  // the icon moves it to.
  EXPECT_EQ(form().rect, (TwipsRect{12820, 8435, 2520, 2635}));
}

TEST_F(Visibility, DoubleClickOnTheBackgroundShowsAndRaisesWithoutStayingOnTop) {
  struct Case {
    // The action made to fail. It drops out of the expected log while the later ones still run.
    const char* failing;
    Log actions;
  } cases[] = {
      {"", {"WindowState 0", "Show", "TopMost on", "SetFocus", "TopMost off"}},
      // A window that could not be shown cannot take the focus either.
      {"Show", {"WindowState 0", "TopMost on", "TopMost off"}},
      {"WindowState", {"Show", "TopMost on", "SetFocus", "TopMost off"}},
      {"SetFocus", {"WindowState 0", "Show", "TopMost on", "TopMost off"}},
  };
  for (const Case& c : cases) {
    forms.failing = {c.failing};
    form().visible = false;
    size_t mark = forms.log.size();
    // The count of two below is per case, so calls of the previous case must go.
    windowPos.calls.clear();
    forms.Raise("Main", FormEvent::DblClick);
    EXPECT_EQ(forms.Actions(mark), c.actions) << "failing " << c.failing;
    EXPECT_EQ(forms.abandoned, 0) << "failing " << c.failing;
    // One call puts the window on top and one takes it off again, even when showing or focusing
    // failed; otherwise the window would stay above the others.
    ASSERT_EQ(windowPos.calls.size(), 2u);
    for (const RecordingWindowPos::Call& call : windowPos.calls) {
      EXPECT_EQ(call.hWnd, FakeForm::kHwnd);
      EXPECT_EQ((std::vector<int32_t>{call.x, call.y, call.cx, call.cy}),
                (std::vector<int32_t>{0, 0, 0, 0}));
      // With these two flags Windows ignores the zero position and size; without them the call
      // would move the window to the corner and shrink it.
      EXPECT_EQ(call.flags, WindowPos::SWP_NOMOVE | WindowPos::SWP_NOSIZE);
    }
  }
  EXPECT_EQ(form().rect, (TwipsRect{12820, 8435, 2520, 2635}));
}

TEST_F(Visibility, MouseDownOnTheBackgroundOnlyRestoresTheWindowState) {
  ShowMinimised();
  // A press on Picture1 must leave the window minimised; the restoring belongs to the form's own
  // background.
  forms.Raise("Picture1", FormEvent::MouseDown, MouseArgs{.Button = 1});
  EXPECT_EQ(form().windowState, WindowStates::vbMinimized);
  for (int16_t button : {int16_t{1}, int16_t{2}, int16_t{4}}) {
    // The previous button has just restored the window, so it is minimised again to give this one
    // something to change.
    form().windowState = WindowStates::vbMinimized;
    forms.Raise("Main", FormEvent::MouseDown, MouseArgs{.Button = button});
    EXPECT_EQ(form().windowState, WindowStates::vbNormal) << "button " << button;
    EXPECT_TRUE(form().visible);
  }
}

TEST_F(Visibility, Label5IsBlueUnderTheMouseAndBlackOtherwise) {
  FakeControl& label5 = form().ControlNamed("Label5");
  EXPECT_EQ(label5.foreColor, FakeForms::kButtonText);
  // Colours are 0x00BBGGRR, so 0xFF0000 is blue. Label6 turns Label5 blue as well, and the second
  // visit to Label5 shows that the black set by Label4 is not final.
  struct Step {
    const char* source;
    uint32_t color;
  } steps[] = {
      {"Label5", 0xFF0000}, {"Label6", 0xFF0000}, {"Label4", 0}, {"Label5", 0xFF0000}, {"Main", 0}};
  for (const Step& s : steps) {
    forms.Raise(s.source, FormEvent::MouseMove, MouseArgs{.X = 100, .Y = 100});
    EXPECT_EQ(label5.foreColor, s.color) << "after a move over " << s.source;
  }
  // A move over the form can also carry an icon message in its x. Here x is 100, which is not the
  // double-click number whether read as pixels or as twips (100 / 15 rounds to 7).
  EXPECT_FALSE(form().visible);
}

class IconCallback : public Visibility {};

TEST_F(IconCallback, DoubleClickWhileHiddenRedrawsPlacesAtTheRightEdgeShowsAndRaises) {
  form().windowState = WindowStates::vbMinimized;
  size_t mark = forms.log.size();
  forms.IconMessage(kDoubleClick);
  // The whole log is compared here because Actions leaves the ForeColor entry out. The window ends
  // at 12840 + 2520 = 15360 twips, which is 1024 pixels of 15 twips.
  EXPECT_EQ(Log(forms.log.begin() + mark, forms.log.end()),
            (Log{"ForeColor Label5=0x0", "WindowState 0", "Move 12840 8435 2520 2635", "Show",
                 "TopMost on", "SetFocus", "TopMost off"}));
  EXPECT_EQ(form().SurfaceNamed("Picture2").clsCount, 2);
  EXPECT_TRUE(form().visible);

  // Hiding and showing again keeps the size and the place.
  forms.Click("Main");
  forms.IconMessage(kDoubleClick);
  EXPECT_EQ(form().rect, (TwipsRect{12840, 8435, 2520, 2635}));
}

// A desktop that minimises the window anyway (show desktop, minimise all) leaves it out of sight
// as much as hiding does, and it has no taskbar button to come back from.
TEST_F(IconCallback, DoubleClickOnAMinimisedWindowBringsItBackAsAHiddenOne) {
  ShowMinimised();
  int draws = form().SurfaceNamed("Picture2").clsCount;
  size_t mark = forms.log.size();
  forms.IconMessage(kDoubleClick);
  EXPECT_EQ(forms.Actions(mark), (Log{"WindowState 0", "Move 12840 8435 2520 2635", "Show",
                                      "TopMost on", "SetFocus", "TopMost off"}));
  EXPECT_EQ(form().SurfaceNamed("Picture2").clsCount, draws + 1);
  EXPECT_EQ(form().windowState, WindowStates::vbNormal);
}

TEST_F(IconCallback, DoubleClickWhileVisibleOnlyRaises) {
  ShowFromIcon();
  int draws = form().SurfaceNamed("Picture2").clsCount;
  size_t mark = forms.log.size();
  forms.IconMessage(kDoubleClick);
  // No Move and no Show: a window already in sight keeps its place, and its picture is not drawn
  // again.
  EXPECT_EQ(forms.Actions(mark), (Log{"TopMost on", "SetFocus", "TopMost off"}));
  EXPECT_EQ(form().SurfaceNamed("Picture2").clsCount, draws);
}

TEST_F(IconCallback, FailuresWhileShowingAreIgnored) {
  // The failed Move must not keep Show from being tried, and the failed Show takes SetFocus out of
  // the log with it.
  forms.failing = {"Move", "Show"};
  size_t mark = forms.log.size();
  forms.IconMessage(kDoubleClick);
  EXPECT_EQ(forms.Actions(mark), (Log{"WindowState 0", "TopMost on", "TopMost off"}));
  EXPECT_EQ(forms.abandoned, 0);
}

TEST_F(IconCallback, OtherMessagesOnlyResetLabel5) {
  // Numbers on both sides of 515, the one that shows the window in the scale mode test below.
  for (uint32_t message : {512u, 513u, 514u, 516u, 517u, 519u, 520u}) {
    size_t mark = forms.log.size();
    forms.IconMessage(message);
    EXPECT_EQ(Log(forms.log.begin() + mark, forms.log.end()), Log{"ForeColor Label5=0x0"})
        << "message " << message;
  }
  EXPECT_FALSE(form().visible);
}

// The message number is x in the window's unit, rounded to the nearest whole number.
TEST_F(IconCallback, MessageNumberFollowsTheWindowsScaleMode) {
  struct Case {
    int32_t scaleMode;
    float x;
    bool shows;
  } cases[] = {
      {ScaleModes::vbTwips, 515 * 15, true},      {ScaleModes::vbTwips, 515 * 15 + 7, true},
      {ScaleModes::vbTwips, 515 * 15 + 8, false}, {ScaleModes::vbTwips, 515, false},
      {ScaleModes::vbPixels, 515, true},          {ScaleModes::vbPixels, 515.4f, true},
      {ScaleModes::vbPixels, 515 * 15, false},
  };
  for (const Case& c : cases) {
    // A window left visible by the previous case would make this one look as if it had shown it.
    // In twips, 7732 / 15 = 515.47 rounds to 515 and shows, while 7733 / 15 = 515.53 rounds to 516
    // and does not.
    form().visible = false;
    form().scaleMode = c.scaleMode;
    forms.Raise("Main", FormEvent::MouseMove, MouseArgs{.X = c.x});
    EXPECT_EQ(form().visible, c.shows) << "scale mode " << c.scaleMode << ", x " << c.x;
  }
}

}  // namespace
