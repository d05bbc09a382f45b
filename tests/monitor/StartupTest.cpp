/*
 * Tests of the monitor's life from start-up to shutdown, after a check of the form's layout table.
 * Each one arranges the fakes (screen, traffic, shell, failing operations), calls Start, and reads
 * back the fake desktop's log, the recorded shell calls and the sample history. The log keeps its
 * entries in order, so comparing it also checks the order of the steps. Failures meant for
 * start-up must be arranged before Start, and those meant for shutdown after it. Tests that loop
 * over cases build a new MainRig for each, so no log, failure or icon carries over.
 */
#include <algorithm>
#include <functional>

#include "monitor/MainLayout.h"
#include "support/MainFixture.h"

namespace {

// Matches whole entries, so text after the operation's name must be given too.
bool Contains(const std::vector<std::string>& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

std::vector<std::string> Moves(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& e : log)
    if (e.starts_with("Move ")) out.push_back(e);
  return out;
}

TEST(MainLayout, EveryContainerIsTheFormOrAnEarlierPictureBox) {
  FormLayout layout = MainLayout();
  // The form's name is the first allowed container; the loop adds picture boxes as it meets them.
  std::vector<std::string> seen, containers{layout.Name};
  for (const ControlLayout& c : layout.Controls) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c.Name), 0) << c.Name << " twice";
    EXPECT_NE(std::find(containers.begin(), containers.end(), c.Container), containers.end())
        << c.Name << " in " << c.Container;
    seen.push_back(c.Name);
    // Added only after the container check, so a picture box that names itself or a later one as
    // its container fails.
    if (c.Kind == ControlKind::PictureBox) containers.push_back(c.Name);
  }
}

class Startup : public MainFixture {};

// The first pass places by the window's design size, the second by the size the first one set.
TEST_F(Startup, PlacesTheWindowTwiceAtTheBottomRightAndLeavesItHidden) {
  // The moves follow from the screen in twips: 1024 x 768 at 15 is 15360 x 11520. The second pass
  // gives 15360 - 2520 - 20 = 12820 and 11520 - 2635 - 450 = 8435. The first uses a design size of
  // 3375 x 2640, hence 11965 and 8430.
  struct Case {
    int32_t widthPx, heightPx, twipsPerPixel;
    std::vector<std::string> moves;
  } cases[] = {
      {1024, 768, 15, {"Move 11965 8430 2520 2635", "Move 12820 8435 2520 2635"}},
      {1920, 1080, 10, {"Move 15805 7710 2520 2635", "Move 16660 7715 2520 2635"}},
  };
  for (const Case& c : cases) {
    MainRig f;
    f.forms.screen.widthPx = c.widthPx;
    f.forms.screen.heightPx = c.heightPx;
    f.forms.screen.twipsPerPixel = c.twipsPerPixel;
    f.Start();
    EXPECT_EQ(Moves(f.forms.log), c.moves) << c.widthPx << "x" << c.heightPx;
    EXPECT_FALSE(f.form().visible);
  }
  Start();
  EXPECT_EQ(form().rect, (TwipsRect{12820, 8435, 2520, 2635}));
  // Hiding comes before either move, and the icon is added last.
  EXPECT_EQ(forms.Actions(), (std::vector<std::string>{"Run", "Hide", "Move 11965 8430 2520 2635",
                                                       "Move 12820 8435 2520 2635", "NIM_ADD"}));
}

// Discovery has read the table by then, so the tip shows the totals of that read.
TEST_F(Startup, RegistersTheIconWithImageFourAndTheTotalsInItsTip) {
  traffic.Set(1234567, 89);
  Start();
  ASSERT_EQ(shell.calls.size(), 1u);
  const NOTIFYICONDATA& d = shell.calls[0].data;
  EXPECT_EQ(shell.calls[0].message, NotifyIcon::NIM_ADD);
  EXPECT_EQ(d.cbSize, 88u);
  EXPECT_EQ(d.hWnd, FakeForm::kHwnd);
  EXPECT_EQ(d.uID, 1u);
  // NIF_MESSAGE, NIF_ICON and NIF_TIP together: 1 + 2 + 4.
  EXPECT_EQ(d.uFlags, 7u);
  EXPECT_EQ(d.uCallbackMessage, 512u);
  EXPECT_EQ(d.hIcon, FakeImageList::Handle(4));
  // The text is 41 characters long, so the NUL stands at index 41 and 22 spaces fill the field to
  // 64. The NUL is appended as a char because a string literal would end at it.
  std::string expected = std::string("Bytes received: 1,234,567\r\nBytes sent: 89") + '\0';
  expected.resize(64, ' ');
  EXPECT_EQ(std::string(d.szTip, 64), expected);
  EXPECT_TRUE(shell.IconShown());
}

TEST_F(Startup, FillsHistoryWithAHundredZerosAndDrawsTheGraphOnce) {
  Start();
  EXPECT_EQ(Samples(), std::vector<int32_t>(100, 0));
  clsLineGraph& graph = main->Graph();
  EXPECT_EQ(graph.PictureBox(), form().Picture("Picture2"));
  EXPECT_EQ(graph.DataCollection(), main->History());
  EXPECT_EQ(graph.GridColor(), 0xFFFFFFu);
  EXPECT_FALSE(graph.GridVisible());
  EXPECT_EQ(graph.PicForeground(), 0xFFFFFFu);
  EXPECT_EQ(form().SurfaceNamed("Picture2").clsCount, 1);
  EXPECT_TRUE(form().TimerNamed("Timer1").enabled);
  EXPECT_TRUE(form().TimerNamed("tmrGraph").enabled);
}

// Also when the test for a running instance cannot be made: it cannot rule one out.
TEST_F(Startup, SecondInstanceEndsAtOnceAndTouchesNothing) {
  for (bool testFails : {false, true}) {
    MainRig f;
    // When the test is made to fail, no other instance is reported, so the failure alone must end
    // the program.
    f.forms.prevInstance = !testFails;
    if (testFails) f.forms.failing.insert("PrevInstance");
    f.Start();
    // Time passes and the icon is double-clicked after the end, to show that neither a timer nor
    // the icon's handler still acts.
    f.forms.Advance(5000);
    f.forms.IconMessage(kDoubleClick);
    EXPECT_EQ(f.forms.log, (std::vector<std::string>{"Run", "End"})) << "test fails " << testFails;
    EXPECT_TRUE(f.shell.calls.empty());
    EXPECT_TRUE(f.windowPos.calls.empty());
    EXPECT_TRUE(f.form().SurfaceNamed("Picture2").calls.empty());
    EXPECT_EQ(f.traffic.reads, 0);
    EXPECT_EQ(f.registry->calls, 0);
    EXPECT_EQ(f.os.calls, 0);
  }
}

TEST_F(Startup, AFailingStepDoesNotStopTheLaterOnes) {
  struct Case {
    const char* name;
    std::function<void(MainRig&)> arrange;
  };
  // Turns the name of a fake operation into a step that makes it fail.
  auto failing = [](const char* operation) {
    return [operation](MainRig& f) { f.forms.failing.insert(operation); };
  };
  const Case cases[] = {
      {"hide", failing("Hide")},
      {"placement", failing("Move")},
      {"screen", failing("ScreenInfo")},
      {"discovery", failing("Controls:lblType")},
      {"interface table", [](MainRig& f) { f.traffic.throws = true; }},
      {"window handle", failing("hWnd")},
      {"image list", failing("Images:ImageList1")},
      {"group separator", failing("DigitGroupSeparator")},
      {"shell", [](MainRig& f) { f.shell.throws = true; }},
  };
  for (const Case& c : cases) {
    MainRig f;
    c.arrange(f);
    f.Start();
    // The log records the attempt, so this holds for the throwing shell as well.
    EXPECT_TRUE(Contains(f.forms.log, "NIM_ADD")) << c.name;
    EXPECT_EQ(f.Samples(), std::vector<int32_t>(100, 0)) << c.name;
    EXPECT_EQ(f.main->Graph().DataCollection(), f.main->History()) << c.name;
    EXPECT_EQ(f.form().SurfaceNamed("Picture2").clsCount, 1) << c.name;
    // An abandoned handler would mean that an error got out of the program's own code into the run
    // time.
    EXPECT_EQ(f.forms.abandoned, 0) << c.name;
  }
}

// The message box of an unreadable table runs pending events, timer ticks among them, before
// the icon and the history exist.
TEST_F(Startup, TicksDuringTheStartUpMessageBoxDoNoHarm) {
  traffic.notSupported = true;
  // Both timers tick inside the box, while Start is still running.
  forms.onMsgBox = [&] {
    forms.Tick("Timer1");
    forms.Tick("tmrGraph");
  };
  Start();
  EXPECT_TRUE(Contains(forms.log, "MsgBox IP Helper is not supported by this system. | Wirewatch"));
  EXPECT_EQ(forms.abandoned, 0) << forms.lastAbandoned;
  EXPECT_EQ(Samples(), std::vector<int32_t>(100, 0));
  // The assertion guards back() on the next line, which is undefined for an empty vector.
  ASSERT_FALSE(shell.CallsOf(NotifyIcon::NIM_ADD).empty());
  EXPECT_EQ(shell.CallsOf(NotifyIcon::NIM_ADD).back().data.hIcon, FakeImageList::Handle(4));
}

TEST_F(Startup, AFailingFieldOfTheIconRecordStaysZero) {
  forms.failing = {"Images:ImageList1", "hWnd"};
  Start();
  ASSERT_EQ(shell.calls.size(), 1u);
  const NOTIFYICONDATA& d = shell.calls[0].data;
  EXPECT_EQ(d.hIcon, 0);
  EXPECT_EQ(d.hWnd, 0);
  EXPECT_EQ(d.cbSize, 88u);
  EXPECT_EQ(d.uCallbackMessage, 512u);
  // Nothing has set the traffic, so both totals are 0, which is shown as empty text.
  EXPECT_EQ(RecordingShell::Tip(d), "Bytes received: \r\nBytes sent: ");
}

class Shutdown : public MainFixture {};

// Both paths stop the timers and remove the icon twice: once asking to unload, once unloading.
TEST_F(Shutdown, Label4RightButtonAndCloseRequestEndTheProgramWithoutAnIcon) {
  const std::vector<std::string> shutdown = {
      "Enabled tmrGraph=0", "Enabled Timer1=0", "NIM_DELETE", "Unload",
      "Enabled tmrGraph=0", "Enabled Timer1=0", "NIM_DELETE", "End"};
  struct Case {
    const char* name;
    std::function<void(FakeForms&)> act;
    // The first log entry that the action causes.
    const char* first;
  } cases[] = {
      {"right button on Label4",
       [](FakeForms& f) { f.Raise("Label4", FormEvent::MouseUp, MouseArgs{.Button = 2}); },
       "Unload"},
      {"close request from outside", [](FakeForms& f) { f.CloseRequest(); }, "CloseRequest"},
  };
  for (const Case& c : cases) {
    MainRig f;
    f.Start();
    size_t mark = f.forms.log.size();
    c.act(f.forms);
    std::vector<std::string> expected{c.first};
    // A close request is logged before the unload it leads to; the right button's first entry is
    // that unload already.
    if (expected[0] != "Unload") expected.push_back("Unload");
    expected.insert(expected.end(), shutdown.begin(), shutdown.end());
    EXPECT_EQ(f.forms.Actions(mark), expected) << c.name;
    EXPECT_FALSE(f.shell.IconShown()) << c.name;
    EXPECT_EQ(f.shell.CallsOf(NotifyIcon::NIM_DELETE).size(), 2u) << c.name;

    // Timer1 reads the table every 500 ms, so a timer left running would add about ten reads in
    // these five seconds.
    int reads = f.traffic.reads;
    f.forms.Advance(5000);
    EXPECT_EQ(f.traffic.reads, reads) << c.name << ": a tick after the end";
  }
}

TEST_F(Shutdown, OtherButtonsOnLabel4DoNothing) {
  Start();
  size_t mark = forms.log.size();
  for (int16_t button : {int16_t{1}, int16_t{4}})
    forms.Raise("Label4", FormEvent::MouseUp, MouseArgs{.Button = button});
  // Compares sizes, since the handler must leave no entry of any kind; on failure the message
  // shows the last one.
  EXPECT_TRUE(forms.log.size() == mark) << forms.log.back();
  EXPECT_FALSE(forms.ended);
}

TEST_F(Shutdown, AFailingStepDoesNotStopTheLaterOnes) {
  for (const char* failing : {"Timers:tmrGraph", "Timers:Timer1", "shell"}) {
    MainRig f;
    f.Start();
    // "shell" is no operation of the fake forms, so it sets the shell's own flag instead.
    if (std::string(failing) == "shell")
      f.shell.throws = true;
    else
      f.forms.failing.insert(failing);
    f.forms.CloseRequest();
    EXPECT_TRUE(f.forms.ended) << failing;
    // Counts attempts in the log, not whether the icon went: with a throwing shell both removals
    // must still be tried.
    EXPECT_EQ(std::count(f.forms.log.begin(), f.forms.log.end(), "NIM_DELETE"), 2) << failing;
    EXPECT_EQ(f.forms.abandoned, 0) << failing;
  }
}

}  // namespace
