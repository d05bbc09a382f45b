#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "runtime/RuntimeError.h"
#include "support/ContractFixture.h"
#include "support/ErrorOf.h"

// The forms run time as the core relies on it, run against each run time. Times are generous:
// under Wine on a loaded machine a tick may come late, never early.

namespace {

constexpr int32_t kSubscript = static_cast<int32_t>(ErrorNumber::SubscriptOutOfRange);
constexpr int32_t kInvalid = static_cast<int32_t>(ErrorNumber::InvalidProcedureCall);
// In milliseconds of the run time's clock. Run ends the program after this long, so a case whose
// handler never gets to End fails on its counts instead of hanging.
constexpr int kDeadline = 10000;

// Called from a handler, the count includes the tick being handled, so a timer's first tick reads
// as 1.
int Ticks(const RecordingSink& sink, const std::string& timer) {
  return sink.Count(timer, FormEvent::Timer);
}

TEST_P(FormsContract, TheLayoutIsBuiltHiddenInTwips) {
  auto form = Make();
  EXPECT_FALSE(form->Visible());
  EXPECT_NE(form->hWnd(), 0);
  EXPECT_EQ(form->ScaleMode(), ScaleModes::vbTwips);
  // Positions count from the container, a picture box's drawable area too.
  EXPECT_EQ(form->Controls("Label2").Rect(), (TwipsRect{-150, 30, 900, 255}));
  EXPECT_EQ(form->Controls("Picture2").Rect(), (TwipsRect{1650, 600, 1200, 600}));
  EXPECT_EQ(form->Controls("Label1").Caption(), "Bytes");
  EXPECT_EQ(form->Controls("Label3").ForeColor(), 0x80C0FFu);
  EXPECT_EQ(form->Controls("Label1").ForeColor(), driver->ButtonTextColor())
      << "a label without a colour of its own";
  // Each line looks the label up anew: what is set through one look-up has to show through the
  // next.
  form->Controls("Label1").Caption("1,234,567");
  form->Controls("Label1").ForeColor(0xFF0000);
  EXPECT_EQ(form->Controls("Label1").Caption(), "1,234,567");
  EXPECT_EQ(form->Controls("Label1").ForeColor(), 0xFF0000u);
  EXPECT_EQ(form->Timers("Fast").Interval(), 40);
  EXPECT_TRUE(form->Timers("Fast").Enabled());
  EXPECT_FALSE(form->Timers("Off").Enabled());
}

TEST_P(FormsContract, TheScreenIsTheWholeScreenInTwips) {
  const Screen& screen = Runtime().ScreenInfo();
  ASSERT_EQ(screen.TwipsPerPixelX(), 15) << "the logical DPI is 96";
  EXPECT_EQ(screen.TwipsPerPixelY(), 15);
  EXPECT_EQ(screen.Width(), driver->ScreenWidthPixels() * 15);
  EXPECT_EQ(screen.Height(), driver->ScreenHeightPixels() * 15);
  // One screen here: its corner is the desktop's, and the work area lies on it.
  EXPECT_EQ(screen.Left(), 0);
  EXPECT_EQ(screen.Top(), 0);
  const TwipsRect area = screen.WorkArea();
  EXPECT_TRUE(area.Width > 0 && area.Height > 0 && area.Left >= 0 && area.Top >= 0 &&
              area.Left + area.Width <= screen.Width() && area.Top + area.Height <= screen.Height())
      << area.Left << "," << area.Top << " " << area.Width << "x" << area.Height;
}

// Each look-up finds its own kind only, by a name in any case.
TEST_P(FormsContract, ControlsAreFoundByNameInAnyCaseAndByKind) {
  auto form = Make();
  EXPECT_EQ(form->Controls("LABEL2").Caption(), "Sent");
  EXPECT_EQ(form->Controls("picture1").Rect(), (TwipsRect{30, 600, 1500, 600}));
  EXPECT_NE(form->Picture("picture2"), nullptr);
  EXPECT_EQ(form->Picture("picture2"), form->Picture("Picture2"));
  EXPECT_EQ(form->Timers("fAST").Interval(), 40);
  EXPECT_EQ(form->Images("imagelist1").Count(), 5);
  // Most of these names are in the layout, but as another kind: Fast is a timer, Label1 a label,
  // Main the form itself. Asking for them by the wrong look-up has to raise the same error as
  // Nothing, which is not there at all.
  struct Lookup {
    const char* what;
    std::function<void(Form&)> find;
  } lookups[] = {
      {"Controls(Nothing)", [](Form& f) { f.Controls("Nothing"); }},
      {"Controls(Fast)", [](Form& f) { f.Controls("Fast"); }},
      {"Controls(ImageList1)", [](Form& f) { f.Controls("ImageList1"); }},
      {"Picture(Label1)", [](Form& f) { f.Picture("Label1"); }},
      {"Picture(Main)", [](Form& f) { f.Picture("Main"); }},
      {"Timers(Picture1)", [](Form& f) { f.Timers("Picture1"); }},
      {"Images(Fast)", [](Form& f) { f.Images("Fast"); }},
      {"Images(Nothing)", [](Form& f) { f.Images("Nothing"); }},
  };
  for (const Lookup& lookup : lookups)
    EXPECT_EQ(ErrorOf([&] { lookup.find(*form); }), kSubscript) << lookup.what;
}

// A control goes in the form or in a picture box built before it; the layout is refused
// otherwise.
TEST_P(FormsContract, AControlsContainerIsTheFormOrAnEarlierPictureBox) {
  struct Case {
    const char* container;
    int32_t error;
  } cases[] = {
      {"", 0},
      {"main", 0},
      {"PICTURE1", 0},
      {"Picture9", kSubscript},  // none of that name
      {"Label1", kSubscript},    // a label holds nothing
      {"Picture2", kSubscript},  // built after
  };
  for (const Case& c : cases) {
    FormLayout layout = SmallLayout();
    // The position decides the outcome: put in at index 3, the label is built after Picture1,
    // which can hold it, and before Picture2, which cannot yet.
    layout.Controls.insert(layout.Controls.begin() + 3,
                           ControlBuilder::Label("Extra", c.container, {0, 0, 300, 255}));
    std::unique_ptr<Form> form;
    EXPECT_EQ(ErrorOf([&] { form = Make(layout); }), c.error) << "in \"" << c.container << "\"";
    // When Make raises, the assignment does not happen and the form stays null, so only accepted
    // layouts are looked into.
    if (form) {
      EXPECT_EQ(form->Controls("Extra").Rect(), (TwipsRect{0, 0, 300, 255}));
    }
  }
}

TEST_P(FormsContract, APictureBoxDrawsInItsOwnUnit) {
  auto form = Make();
  std::shared_ptr<Surface> picture = form->Picture("Picture2");
  EXPECT_EQ(picture->BorderStyle(), 0);
  EXPECT_EQ(form->Picture("Picture1")->BorderStyle(), 1);
  EXPECT_EQ(form->Picture("Picture1")->BackColor(), 0x400000u);
  EXPECT_EQ(picture->ScaleMode(), ScaleModes::vbTwips);
  EXPECT_EQ(picture->ScaleWidth(), 1200.0f);
  // Changing the unit changes what is read, not the box: 1200 / 15 = 80 pixels wide and 600 / 15 =
  // 40 high.
  picture->ScaleMode(ScaleModes::vbPixels);
  EXPECT_EQ(picture->ScaleWidth(), 80.0f);
  EXPECT_EQ(picture->ScaleHeight(), 40.0f);
}

TEST_P(FormsContract, AnImageListGivesOneLastingHandlePerPicture) {
  auto form = Make();
  ImageList& images = form->Images("ImageList1");
  ASSERT_EQ(images.Count(), 5);
  std::set<int32_t> handles;
  // Images count from 1, so 0 and 6 below are the first indexes outside the range. Asking twice
  // shows that a handle lasts, and the set drops duplicates, so five entries mean that no two
  // pictures share one.
  for (int32_t i = 1; i <= 5; ++i) {
    const int32_t handle = images.Picture(i);
    EXPECT_NE(handle, 0) << "image " << i;
    EXPECT_EQ(images.Picture(i), handle) << "image " << i;
    handles.insert(handle);
  }
  EXPECT_EQ(handles.size(), 5u) << "one handle for each picture";
  const int32_t outOfBounds = static_cast<int32_t>(ErrorNumber::ImageIndexOutOfBounds);
  for (int32_t index : {0, 6, -1})
    EXPECT_EQ(ErrorOf([&] { images.Picture(index); }), outOfBounds) << "image " << index;
}

// The placement rule reads back what it set, though the window has whole pixels only.
TEST_P(FormsContract, TheOuterRectangleKeepsTheTwipsAskedFor) {
  auto form = Make();
  const TwipsRect asked{12820, 8435, 2520, 2635};  // 854.67, 562.33, 168, 175.67 pixels
  form->Move(asked.Left, asked.Top, asked.Width, asked.Height);
  // Working back from whole pixels would give 855 * 15 = 12825 for the left edge instead of 12820,
  // so the run time has to remember the twips it was given.
  EXPECT_EQ(form->Rect(), asked);
  form->Show();
  form->Hide();
  form->Show();
  EXPECT_EQ(form->Rect(), asked) << "after hiding and showing";
  EXPECT_EQ(ErrorOf([&] { form->Move(0, 0, -15, 15); }), kInvalid);
}

TEST_P(FormsContract, ShowHideWindowStateAndFocus) {
  auto form = Make();
  EXPECT_EQ(form->WindowState(), WindowStates::vbNormal);
  form->WindowState(WindowStates::vbNormal);
  EXPECT_FALSE(form->Visible()) << "the normal state does not show a hidden window";
  EXPECT_EQ(ErrorOf([&] { form->SetFocus(); }), kInvalid) << "a hidden window takes no focus";
  form->Show();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(ErrorOf([&] { form->SetFocus(); }), 0);
  // No events are pumped between setting the state and reading it, so it has to read back at once.
  form->WindowState(WindowStates::vbMinimized);
  EXPECT_EQ(form->WindowState(), WindowStates::vbMinimized);
  form->WindowState(WindowStates::vbNormal);
  EXPECT_EQ(form->WindowState(), WindowStates::vbNormal);
  EXPECT_EQ(ErrorOf([&] { form->WindowState(7); }), kInvalid);
  form->Hide();
  EXPECT_FALSE(form->Visible());
}

TEST_P(FormsContract, UnloadRaisesQueryUnloadThenUnloadOnceAndThenNothing) {
  auto form = Make();
  form->Show();
  // Unload is called again from inside both events it raises. A run time that did not guard
  // against re-entry would recurse or raise them twice.
  sink.react = [&](const RecordedEvent& e) {
    if (e.source == "Main") form->Unload();  // every handler asks again
  };
  form->Unload();
  EXPECT_EQ(sink.Sequence(), "Main:QueryUnload Main:Unload");
  EXPECT_FALSE(form->Visible());
  sink.react = nullptr;
  sink.events.clear();
  form->Unload();
  // Switching a timer on after the unload, then letting events run for 200 ms, shows that an
  // unloaded form cannot be brought back to ticking.
  form->Timers("Off").Enabled(true);
  driver->Pump(200);
  EXPECT_EQ(sink.events.size(), 0u) << "events of an unloaded form, the first "
                                    << (sink.events.empty() ? "" : sink.events[0].source);
}

TEST_P(FormsContract, ACloseRequestFromOutsideUnloadsAndEndsTheRun) {
  auto form = Make();
  // The request is posted before the loop has started and waits until events run. Its unload, not
  // the deadline, is then what should end the run.
  sink.react = [&](const RecordedEvent& e) {
    if (e.event == FormEvent::Load) driver->PostClose(*form);
  };
  EXPECT_EQ(driver->Run(*form, kDeadline), 0);
  EXPECT_EQ(sink.Sequence(), "Main:Load Main:QueryUnload Main:Unload");
  driver->PostClose(*form);
  driver->Pump(50);
  EXPECT_EQ(sink.Sequence(), "Main:Load Main:QueryUnload Main:Unload")
      << "asked again, an unloaded form raises nothing";
}

TEST_P(FormsContract, EndStopsEveryEventAndTimerAndRunReturns) {
  auto form = Make();
  sink.react = [&](const RecordedEvent& e) {
    if (e.source != "Fast" || Ticks(sink, "Fast") != 2) return;
    Runtime().End();
    form->Unload();  // after the end nothing reaches the sink
  };
  EXPECT_EQ(driver->Run(*form, kDeadline), 0);
  EXPECT_EQ(Ticks(sink, "Fast"), 2);
  EXPECT_EQ(sink.Count(FormEvent::QueryUnload), 0);
  // Watch did not cause the end, yet it has to read as disabled too: End switches off the form's
  // timers, not just the one whose handler called it.
  for (const char* timer : {"Fast", "Watch"})
    EXPECT_FALSE(form->Timers(timer).Enabled()) << timer << " runs after the end";
  driver->Pump(100);
  EXPECT_EQ(Ticks(sink, "Fast"), 2) << "ticks after the end";
}

TEST_P(FormsContract, EndDuringLoadNeverEntersTheLoop) {
  auto form = Make();
  sink.react = [&](const RecordedEvent& e) {
    if (e.event == FormEvent::Load) Runtime().End();
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(driver->Run(*form, kDeadline), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  // Two seconds is far below kDeadline, so passing means that Run came back by itself and was not
  // ended by the deadline.
  EXPECT_LT(took, std::chrono::seconds(2))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_EQ(sink.events.size(), 1u) << sink.Sequence();
}

TEST_P(FormsContract, TimersTickOnlyOnceTheLoopRuns) {
  auto form = Make();
  // Starts at -1 so that a run without a Load event cannot pass for a Load without ticks.
  int ticksDuringLoad = -1;
  sink.react = [&](const RecordedEvent& e) {
    if (e.event == FormEvent::Load) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // several ticks are due
      ticksDuringLoad = sink.Count(FormEvent::Timer);
    }
    if (Ticks(sink, "Fast") >= 3 && Ticks(sink, "Watch") >= 2) Runtime().End();
  };
  driver->Run(*form, kDeadline);
  EXPECT_EQ(ticksDuringLoad, 0);
  EXPECT_GE(Ticks(sink, "Fast"), 3);
  EXPECT_GE(Ticks(sink, "Watch"), 2);
  EXPECT_EQ(Ticks(sink, "Off"), 0) << "a disabled timer";
}

TEST_P(FormsContract, AHeldOrDisabledTimerIsSilentAndLetGoTicksAgain) {
  auto form = Make();
  Timer& fast = form->Timers("Fast");
  int fastWhileSilent = -1;
  sink.react = [&](const RecordedEvent& e) {
    if (e.event == FormEvent::Load) {
      fast.Hold(true);
      // Held twice but let go once below: holds must not add up. If they did, Fast would stay
      // silent to the deadline and the last expectation would fail.
      fast.Hold(true);
    }
    if (e.source == "Fast" && Ticks(sink, "Fast") == 2) Runtime().End();
    if (e.source != "Watch") return;
    if (Ticks(sink, "Watch") == 3) {  // 300 ms held: now disabled as well, then let go
      // Disabling before letting go leaves no moment in which Fast could tick. Ticks 4 and 5 of
      // Watch then cover the disabled state alone, as the first three covered the held one.
      fast.Enabled(false);
      fast.Hold(false);
    }
    if (Ticks(sink, "Watch") == 5) {
      fastWhileSilent = Ticks(sink, "Fast");
      EXPECT_EQ(fast.Interval(), 40);
      fast.Enabled(true);
    }
  };
  driver->Run(*form, kDeadline);
  EXPECT_EQ(fastWhileSilent, 0) << "ticks while held or disabled";
  EXPECT_EQ(Ticks(sink, "Fast"), 2);
}

TEST_P(FormsContract, AnEventWhoseHandlerFailsIsLostAloneAndTheRunGoesOn) {
  auto form = Make();
  sink.react = [&](const RecordedEvent& e) {
    if (e.source != "Fast") return;
    if (Ticks(sink, "Fast") == 1) throw RuntimeError(ErrorNumber::Overflow);
    // An int derives from nothing, so a run time that caught only RuntimeError or std::exception
    // around the handler would let this one out of the loop.
    if (Ticks(sink, "Fast") == 2) throw 42;
    if (Ticks(sink, "Fast") == 3) Runtime().End();
  };
  EXPECT_EQ(driver->Run(*form, kDeadline), 0);
  EXPECT_EQ(Ticks(sink, "Fast"), 3);
}

// Modal for the program, yet the timers tick while it is open; it returns once closed, once.
TEST_P(FormsContract, AMessageBoxLetsTicksRunAndReturnsWhenClosed) {
  auto form = Make();
  int boxes = 0, ticksInBox = 0;
  bool open = false;
  std::optional<FormsDriver::MessageBoxText> seen;
  sink.react = [&](const RecordedEvent& e) {
    // MsgBox blocks inside this handler while other events are handled within it. The test of
    // boxes keeps the Watch ticks that arrive meanwhile from opening a second box.
    if (e.source == "Watch" && boxes == 0) {
      open = true;
      ++boxes;
      Runtime().MsgBox("IP Helper is not supported by this system.", "Title");
      open = false;
      Runtime().End();
    }
    // The open flag stays true until MsgBox returns, so a Fast tick handled between closing the
    // box and that return would make the count 4 and fail the case.
    if (e.source == "Fast" && open && ++ticksInBox == 3) {
      seen = driver->OpenMessageBox();
      driver->CloseMessageBox();
    }
  };
  driver->Run(*form, kDeadline);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(ticksInBox, 3);
  ASSERT_TRUE(seen) << "no message box open";
  EXPECT_EQ(seen->prompt, "IP Helper is not supported by this system.");
  EXPECT_EQ(seen->title, "Title");
}

TEST_P(FormsContract, EndingTheProgramClosesAnOpenMessageBox) {
  auto form = Make();
  bool open = false, returned = false;
  int ticksInBox = 0;
  sink.react = [&](const RecordedEvent& e) {
    if (e.source == "Watch" && !open && !returned) {
      open = true;
      Runtime().MsgBox("open", "title");
      open = false;
      returned = true;
    }
    // Here nobody presses the button: End, called from a handler running inside MsgBox, has to
    // make that call return as well.
    if (e.source == "Fast" && open && ++ticksInBox == 3) Runtime().End();
  };
  EXPECT_EQ(driver->Run(*form, kDeadline), 0);
  EXPECT_TRUE(returned);
  EXPECT_EQ(ticksInBox, 3) << "ticks after the end";
  Runtime().MsgBox("after the end", "");  // returns at once
  // The message is evaluated only when the expectation fails, which is when there is a box to read
  // the prompt from.
  EXPECT_FALSE(driver->OpenMessageBox()) << driver->OpenMessageBox()->prompt;
}

TEST_P(FormsContract, DoEventsRunsWhatIsPending) {
  auto form = Make();
  driver->PostClose(*form);
  // No loop runs here, so DoEvents alone has to deliver the waiting request. Load is absent from
  // the sequence because the form did not go through Run.
  Runtime().DoEvents();
  EXPECT_EQ(sink.Sequence(), "Main:QueryUnload Main:Unload");
}

}  // namespace
