/*
 * Checks when form timers tick and when they stay silent, using real time and a real message loop.
 * Each test but the last puts its script into the sink's callback, which counts ticks and changes
 * timers, opens a message box or ends the program from inside an event; Run then blocks until that
 * script calls End or the deadline fires. The last test pumps messages through DoEvents alone.
 */
#include <gtest/gtest.h>

#include "Win32TestSupport.h"

namespace {

ControlLayout TimerOf(const char* name, int32_t interval) {
  ControlLayout c;
  c.Name = name;
  c.Kind = ControlKind::Timer;
  c.Container = "Form1";
  c.Interval = interval;
  return c;
}

FormLayout TimersLayout() {
  FormLayout layout;
  layout.Name = "Form1";
  layout.Caption = "Timers";
  layout.ClientRect = {1500, 1500, 3000, 1500};
  layout.Controls = {TimerOf("Fast", 40), TimerOf("Watch", 100)};
  return layout;
}

BOOL CALLBACK FindMessageBox(HWND window, LPARAM result) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  // #32770 is the system's window class for dialogs, message boxes included. TRUE continues the
  // enumeration, FALSE stops it at the first match.
  if (std::string(name) != "#32770") return TRUE;
  *reinterpret_cast<HWND*>(result) = window;
  return FALSE;
}

HWND OpenMessageBox() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMessageBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

void CALLBACK QuitLoop(HWND, UINT, UINT_PTR, DWORD) {
  // 9 differs from the 0 that tests expect of a Run ended by End. The callback runs only when a
  // loop on this thread dispatches messages.
  PostQuitMessage(9);
}

class Win32TimerTest : public Win32FormTestBase {
 protected:
  // Destroyed before the base fixture's runtime and sink, with which it was made.
  std::unique_ptr<Win32Form> form;

  void SetUp() override {
    Win32FormTestBase::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check a form would
    // be made with no display.
    if (!IsSkipped()) form = Make(TimersLayout());
  }
  // Ends the program if a case goes wrong, so that Run always returns.
  void Deadline(int milliseconds) { SetTimer(nullptr, 0, milliseconds, QuitLoop); }
};

TEST_F(Win32TimerTest, NoTickDuringLoadThenTicksAtTheInterval) {
  bool loading = false;
  int ticksInLoad = 0, ticks = 0;
  sink.then = [&](const std::string& source, FormEvent event, const MouseArgs&) {
    if (event == FormEvent::Load) {
      loading = true;
      Sleep(200);  // several ticks are due by now
      loading = false;
    }
    if (event == FormEvent::Timer && source == "Fast") {
      ticksInLoad += loading;
      // Ending inside the third tick makes a count above 3 proof of a tick after End.
      if (++ticks == 3) runtime.End();
    }
  };
  Deadline(5000);
  EXPECT_EQ(runtime.Run(*form), 0);
  EXPECT_EQ(ticksInLoad, 0);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(sink.events.front().event, FormEvent::Load);
  EXPECT_FALSE(form->Timers("Fast").Enabled()) << "End stops every timer";
}

TEST_F(Win32TimerTest, HeldOrDisabledTimerIsSilentAndLetGoTicksAgain) {
  Timer& fast = form->Timers("Fast");
  // Starts at -1 so that the check for 0 also fails if the fifth Watch tick never comes.
  int fastTicks = 0, watchTicks = 0, fastWhileSilent = -1;
  sink.then = [&](const std::string& source, FormEvent event, const MouseArgs&) {
    if (event == FormEvent::Load) fast.Hold(true);
    if (event != FormEvent::Timer) return;
    if (source == "Fast" && ++fastTicks == 2) runtime.End();
    if (source != "Watch") return;
    ++watchTicks;
    if (watchTicks == 3) {  // 300 ms held: now disabled as well, then let go
      // Disabled before the hold is lifted, so the timer is at no moment both enabled and free.
      // Two more Watch ticks, about 200 ms, would expose a stray Fast tick.
      fast.Enabled(false);
      fast.Hold(false);
    }
    if (watchTicks == 5) {
      fastWhileSilent = fastTicks;
      EXPECT_EQ(fast.Interval(), 40);
      fast.Enabled(true);
    }
  };
  Deadline(5000);
  runtime.Run(*form);
  EXPECT_EQ(fastWhileSilent, 0) << "ticks while held or disabled";
  EXPECT_EQ(fastTicks, 2);
}

// Modal for the program, yet the timers tick while it is open; it returns once closed, once.
TEST_F(Win32TimerTest, MessageBoxLetsTicksRunAndReturnsWhenClosed) {
  int boxes = 0, ticksInBox = 0;
  bool open = false, returned = false;
  sink.then = [&](const std::string& source, FormEvent event, const MouseArgs&) {
    if (event != FormEvent::Timer || source != "Fast") return;
    // MsgBox blocks inside this tick while further ticks re-enter the callback; the two flags keep
    // those from opening a second box.
    if (!open && !returned) {
      open = true;
      ++boxes;
      runtime.MsgBox("IP Helper is not supported by this system.", "");
      open = false;
      returned = true;
      runtime.End();
      return;
    }
    if (open && ++ticksInBox == 3) {
      HWND box = OpenMessageBox();
      ASSERT_TRUE(box) << "no message box of this thread is open";
      char title[64] = {};
      GetWindowTextA(box, title, sizeof title);
      EXPECT_STREQ(title, "WirewatchTest") << "a box without a title has the program's";
      EXPECT_FALSE(IsWindowEnabled(form->Handle())) << "the box is modal for the program";
      // Posted, not sent, so this nested tick returns before the box handles its OK button and
      // MsgBox returns to the outer tick.
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
  };
  Deadline(10000);
  runtime.Run(*form);
  EXPECT_TRUE(returned);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(ticksInBox, 3);
}

TEST_F(Win32TimerTest, EndingTheProgramClosesAnOpenMessageBox) {
  bool returned = false;
  int ticks = 0;
  sink.then = [&](const std::string& source, FormEvent event, const MouseArgs&) {
    if (event != FormEvent::Timer || source != "Fast") return;
    // Tick 1 stays blocked in MsgBox while ticks 2 and 3 arrive nested. End in tick 3 must close
    // the box for tick 1 to go on and set returned.
    if (++ticks == 1) {
      runtime.MsgBox("open", "title");
      returned = true;
    } else if (ticks == 3) {
      runtime.End();
    }
  };
  Deadline(10000);
  EXPECT_EQ(runtime.Run(*form), 0);
  EXPECT_TRUE(returned);
  EXPECT_EQ(ticks, 3) << "no tick after End";
  runtime.MsgBox("after the end", "");  // returns at once
}

TEST_F(Win32TimerTest, DoEventsRunsWhatIsPending) {
  PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
  runtime.DoEvents();
  EXPECT_EQ(sink.Sequence(), "Form1:QueryUnload Form1:Unload");
}

}  // namespace
