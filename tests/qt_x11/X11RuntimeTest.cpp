#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#include "platform/ControlBuilder.h"
#include "platform/NotifyIcon.h"
#include "platform/WindowPos.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtFormsRuntime.h"
#include "qt/forms/QtLabel.h"
#include "support/PrintQString.h"
#include "support/QtTestApplication.h"

namespace {

class Sink : public FormEventSink {
 public:
  void OnEvent(const std::string& source, FormEvent event, const MouseArgs& args) override {
    if (source == "Main" && event == FormEvent::MouseMove) moves.push_back(args.X);
  }
  std::vector<float> moves;
};

std::string Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(10000);
  return process.readAllStandardOutput().trimmed().toStdString();
}

std::string WindowState(WId id) {
  return Output("xprop", {"-id", QString::number(id), "_NET_WM_STATE"});
}

// Polls `done`, letting events run, for up to five seconds.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 5000) return false;
    QTest::qWait(50);
  }
  return true;
}

// Watches the requests for window-manager states that clients send to the root window, as a
// window manager would see them; there is none on the test's display to apply them.
class StateRequests {
 public:
  StateRequests() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Clients send these with either mask, Qt with StructureNotify.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    netWmState_ = Atom("_NET_WM_STATE");
  }
  ~StateRequests() { xcb_disconnect(connection_); }

  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
  }
  // The (action, state) pairs asked for the window so far: action 1 adds, 0 removes.
  std::vector<std::pair<uint32_t, xcb_atom_t>> Take(xcb_window_t window) {
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->window == window && message->type == netWmState_)
          for (int i : {1, 2})
            if (message->data.data32[i] != XCB_ATOM_NONE)
              requests_.emplace_back(message->data.data32[0], message->data.data32[i]);
      }
      free(event);
    }
    return std::exchange(requests_, {});
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t netWmState_;
  std::vector<std::pair<uint32_t, xcb_atom_t>> requests_;
};

FormLayout Layout() {
  FormLayout layout;
  layout.Name = "Main";
  layout.Caption = "Wirewatch";
  layout.ClientRect = {10365, 4425, 2520, 2635};
  layout.Controls.push_back(ControlBuilder::ImageList(
      "ImageList1", "Main", {"1.png", "2.png", "3.png", "4.png", "5.png"}));
  return layout;
}

class X11RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    QtTestApplication::Get();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    runtime =
        std::make_unique<QtFormsRuntime>(QtTestApplication::Argc(), QtTestApplication::Argv());
    form = runtime->CreateForm(Layout(), sink);
  }
  QtFormWindow& Window() { return static_cast<QtForm&>(*form).Window(); }

  std::unique_ptr<QtFormsRuntime> runtime;
  Sink sink;
  std::unique_ptr<Form> form;
};

std::string MotifHints(WId id) {
  return Output("xprop", {"-id", QString::number(id), "_MOTIF_WM_HINTS"});
}

// Shown, raised to the top and back, hidden, three times: the native window is the one made at
// the start, and from each show to the next it keeps the states and hints that keep it out of
// the taskbar and the pager and give its frame a caption and nothing else (functions: move
// only; decorations: border and title), a utility window that is no one's transient.
TEST_F(X11RuntimeTest, TheSameWindowKeepsItsStatesAndHintsFromShowToShow) {
  const WId id = Window().winId();
  SetWindowPosFn setWindowPos = runtime->WindowPosFunction();
  const uint32_t keep = WindowPos::SWP_NOMOVE | WindowPos::SWP_NOSIZE;
  for (const char* round : {"first show", "second show", "third show"}) {
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().windowHandle())) << round;
    EXPECT_EQ(Window().windowHandle()->winId(), id) << round << ": another native window";
    const std::string states = WindowState(id);
    EXPECT_NE(states.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << round << states;
    EXPECT_NE(states.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << round << states;
    EXPECT_NE(MotifHints(id).find("= 0x3, 0x4, 0xa, 0x0, 0x0"), std::string::npos)
        << round << ": " << MotifHints(id);
    const std::string type =
        Output("xprop", {"-id", QString::number(id), "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR"});
    EXPECT_NE(type.find("= _NET_WM_WINDOW_TYPE_UTILITY\n"), std::string::npos) << round << type;
    EXPECT_NE(type.find("WM_TRANSIENT_FOR:  not found"), std::string::npos) << round << type;
    setWindowPos(form->hWnd(), WindowPos::HWND_TOPMOST, 0, 0, 0, 0, keep);
    setWindowPos(form->hWnd(), WindowPos::HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    form->Hide();
    QTest::qWait(100);
  }
}

TEST_F(X11RuntimeTest, TopmostIsSetAndClearedOnTheSameWindow) {
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().windowHandle()));
  const WId id = Window().winId();
  StateRequests requests;
  const xcb_atom_t above = requests.Atom("_NET_WM_STATE_ABOVE");
  auto asked = [&](uint32_t action) {
    std::vector<std::pair<uint32_t, xcb_atom_t>> got;
    WaitFor([&] {
      for (auto& r : requests.Take(static_cast<xcb_window_t>(id))) got.push_back(r);
      return std::find(got.begin(), got.end(), std::make_pair(action, above)) != got.end();
    });
    return std::find(got.begin(), got.end(), std::make_pair(action, above)) != got.end();
  };
  SetWindowPosFn setWindowPos = runtime->WindowPosFunction();
  const uint32_t keep = WindowPos::SWP_NOMOVE | WindowPos::SWP_NOSIZE;
  setWindowPos(form->hWnd(), WindowPos::HWND_TOPMOST, 0, 0, 0, 0, keep);
  EXPECT_TRUE(asked(1)) << "_NET_WM_STATE_ABOVE added";
  // A window manager, where there is one, applies it to the window.
  const bool managed =
      !Output("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).empty() &&
      Output("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("not found") == std::string::npos;
  auto hasAbove = [&] { return WindowState(id).find("_NET_WM_STATE_ABOVE") != std::string::npos; };
  if (managed) {
    EXPECT_TRUE(WaitFor(hasAbove)) << WindowState(id);
  }
  setWindowPos(form->hWnd(), WindowPos::HWND_NOTOPMOST, 0, 0, 0, 0, keep);
  EXPECT_TRUE(asked(0)) << "_NET_WM_STATE_ABOVE removed";
  if (managed) {
    EXPECT_TRUE(WaitFor([&] { return !hasAbove(); })) << WindowState(id);
  }
  EXPECT_EQ(Window().windowHandle()->winId(), id);
  EXPECT_TRUE(form->Visible());
  // The X server still knows the same window, mapped where it was.
  const std::string info = Output("xwininfo", {"-id", QString::number(id)});
  EXPECT_NE(info.find("IsViewable"), std::string::npos) << info;
  // The layout's rectangle reads back as the outer one asked for. The X window is the client
  // area Windows gives it (691, 295, 168 x 175 px less 3-pixel borders and a 16-pixel small
  // caption), ending where the outer rectangle ends where no window manager frames it.
  const TwipsRect outer{10365, 4425, 2520, 2635};
  EXPECT_TRUE(WaitFor([&] { return form->Rect() == outer; }))
      << form->Rect().Left << "," << form->Rect().Top << " " << form->Rect().Width << "x"
      << form->Rect().Height;
  EXPECT_NE(info.find("Width: 162\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 153\n"), std::string::npos) << info;
  if (!managed) {
    EXPECT_NE(info.find("Absolute upper-left X:  697\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  317\n"), std::string::npos) << info;
  }
}

class X11TrayTest : public X11RuntimeTest {
 protected:
  void SetUp() override {
    X11RuntimeTest::SetUp();
    if (IsSkipped()) return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "no tray host on the display";
    data.cbSize = sizeof data;
    data.hWnd = form->hWnd();
    data.uID = 1;
    data.uFlags = NotifyIcon::NIF_MESSAGE | NotifyIcon::NIF_ICON | NotifyIcon::NIF_TIP;
    data.uCallbackMessage = NotifyIcon::WM_MOUSEMOVE;
    data.hIcon = form->Images("ImageList1").Picture(4);
    std::strcpy(data.szTip, "Bytes received: 1\r\nBytes sent: 2");
    shell = runtime->NotifyIconFunction();
    ASSERT_EQ(shell(NotifyIcon::NIM_ADD, &data), 1);
    ASSERT_TRUE(WaitFor([&] {
      icon = Output("xdotool", {"search", "--onlyvisible", "--classname", "qt_x11_tests"});
      return !icon.empty();
    })) << "no tray icon window";
    icon = icon.substr(0, icon.find('\n'));
  }

  // Rests the pointer on the icon until its tooltip opens; false when none does.
  bool HoverIcon() {
    QTest::qWait(100);
    Output("xdotool", {"mousemove", "--window", QString::fromStdString(icon), "8", "8"});
    QTest::qWait(100);
    Output("xdotool", {"mousemove", "--window", QString::fromStdString(icon), "9", "9"});
    return WaitFor([] { return QToolTip::isVisible(); });
  }

  NOTIFYICONDATA data{};
  ShellNotifyIconFn shell;
  std::string icon;  // its X window
};

TEST_F(X11TrayTest, DoubleClickReachesTheFormAs515) {
  QProcess click;
  click.start("xdotool", {"mousemove", "--window", QString::fromStdString(icon), "8", "8", "click",
                          "--repeat", "2", "--delay", "80", "1"});
  const float tpp = static_cast<float>(runtime->ScreenInfo().TwipsPerPixelX());
  EXPECT_TRUE(WaitFor([&] {
    return std::find(sink.moves.begin(), sink.moves.end(), 515 * tpp) != sink.moves.end();
  })) << "no 515";
  click.waitForFinished(5000);
  // The first click of the pair arrives as 513 and 514, before the 515.
  std::vector<float> expected{513 * tpp, 514 * tpp, 515 * tpp};
  EXPECT_EQ(sink.moves, expected);

  EXPECT_EQ(shell(NotifyIcon::NIM_DELETE, &data), 1);
  EXPECT_TRUE(WaitFor([&] {
    return Output("xdotool", {"search", "--onlyvisible", "--classname", "qt_x11_tests"}).empty();
  })) << "the icon stays after NIM_DELETE";
}

}  // namespace

namespace {

// The tray paints its icon again when the picture changes, and not for a modification that
// only changes the tooltip.
TEST_F(X11TrayTest, OnlyANewPicturePaints) {
  QWidget* tray = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QSystemTrayIconSys")) tray = w;
  ASSERT_NE(tray, nullptr) << "no tray icon widget";
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  ASSERT_TRUE(WaitFor([&] { return tray->isVisible(); }));
  QTest::qWait(300);
  tray->installEventFilter(&counter);
  std::strcpy(data.szTip, "Bytes received: 3\r\nBytes sent: 4");
  shell(NotifyIcon::NIM_MODIFY, &data);
  QTest::qWait(300);
  EXPECT_EQ(counter.paints, 0) << "same picture";
  data.hIcon = form->Images("ImageList1").Picture(1);
  shell(NotifyIcon::NIM_MODIFY, &data);
  EXPECT_TRUE(WaitFor([&] { return counter.paints > 0; })) << "new picture";
  tray->removeEventFilter(&counter);
}

// Modifications while no tooltip is open reach Qt only when one opens: it shows the latest.
TEST_F(X11TrayTest, ATooltipOpenedLaterShowsTheLatestText) {
  Output("xdotool", {"mousemove", "0", "0"});
  std::strcpy(data.szTip, "Bytes received: 5\r\nBytes sent: 6");
  shell(NotifyIcon::NIM_MODIFY, &data);
  std::strcpy(data.szTip, "Bytes received: 7\r\nBytes sent: 8");
  shell(NotifyIcon::NIM_MODIFY, &data);
  ASSERT_TRUE(HoverIcon()) << "no tooltip over the icon";
  EXPECT_EQ(QToolTip::text(), "Bytes received: 7\nBytes sent: 8");
  Output("xdotool", {"mousemove", "0", "0"});
}

// A tooltip that is open over the icon shows the text of the latest modification.
TEST_F(X11TrayTest, OpenTooltipShowsTheNewText) {
  Output("xdotool", {"mousemove", "0", "0"});
  ASSERT_TRUE(HoverIcon()) << "no tooltip over the icon";
  EXPECT_EQ(QToolTip::text(), "Bytes received: 1\nBytes sent: 2");
  std::strcpy(data.szTip, "Bytes received: 3\r\nBytes sent: 4");
  shell(NotifyIcon::NIM_MODIFY, &data);
  EXPECT_TRUE(WaitFor([] { return QToolTip::text() == "Bytes received: 3\nBytes sent: 4"; }))
      << QToolTip::text().toStdString();
  Output("xdotool", {"mousemove", "0", "0"});
}

}  // namespace

// Fontconfig keeps caches that it never frees; the leak checker is told so, and nothing else.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
