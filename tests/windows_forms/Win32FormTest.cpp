#include <gtest/gtest.h>

#include <array>

#include "support/Win32TestSupport.h"
#include "windows/forms/NativeWindowPos.h"
#include "windows/forms/Win32Icons.h"
#include "windows/forms/Win32Screen.h"
#include "windows/forms/Win32SingleInstance.h"

namespace {

class Win32FormTest : public Win32FormTestBase {};

TEST_F(Win32FormTest, MainIsAFixedToolWindowWithoutButtons) {
  auto form = MakeMain();
  HWND window = form->Handle();
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof caption);
  EXPECT_STREQ(caption, "Wirewatch");
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << std::hex << style;
  EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0)
      << std::hex << style;
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << std::hex << exStyle;
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW) << std::hex << exStyle;
}

// Twips to pixels at 15 twips per pixel, rounded down, for position and size alike.
TEST_F(Win32FormTest, PictureBoxesStandAtTheLayoutsPixels) {
  auto form = MakeMain();
  struct Case {
    const char* name;
    RECT outer;
    RECT client;
  } cases[] = {
      {"Picture2", {1, 8, 161, 58}, {0, 0, 160, 50}},
      // The single-line border is the two-pixel sunken edge; the drawing is inside it.
      {"Picture1", {1, 64, 162, 149}, {0, 0, 157, 81}},
  };
  for (const Case& c : cases) {
    HWND child = Child(*form, c.name);
    ASSERT_TRUE(child) << c.name;
    const RECT outer = RectInParent(child);
    EXPECT_TRUE(EqualRect(&outer, &c.outer)) << c.name << ": " << RectText(outer);
    RECT client;
    GetClientRect(child, &client);
    EXPECT_TRUE(EqualRect(&client, &c.client)) << c.name << ": " << RectText(client);
    auto surface = form->Picture(c.name);
    surface->ScaleMode(ScaleModes::vbPixels);
    EXPECT_EQ(surface->ScaleWidth(), static_cast<float>(c.client.right)) << c.name;
    EXPECT_EQ(surface->ScaleHeight(), static_cast<float>(c.client.bottom)) << c.name;
  }
}

TEST_F(Win32FormTest, TheOuterRectangleIsInWholePixels) {
  auto form = MakeMain();
  form->Move(12820, 8435, 2520, 2635);  // 854.67, 562.33, 168, 175.67 pixels
  RECT outer;
  GetWindowRect(form->Handle(), &outer);
  const RECT expected{854, 562, 854 + 168, 562 + 175};
  EXPECT_TRUE(EqualRect(&outer, &expected)) << RectText(outer);
  // Less 3-pixel borders and a 16-pixel small caption: the client area that the Qt run time
  // gives on every desktop too (qt/forms/ToolWindowFrame).
  RECT client;
  GetClientRect(form->Handle(), &client);
  const RECT windows{0, 0, 162, 153};
  EXPECT_TRUE(EqualRect(&client, &windows)) << RectText(client);
  // Moved by other means: the pixels are what counts.
  SetWindowPos(form->Handle(), nullptr, 100, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(form->Rect(), (TwipsRect{1500, 3000, 2520, 2635}));
}

TEST_F(Win32FormTest, TheFocusedWindowIsTheForegroundWindow) {
  auto form = MakeMain();
  form->Show();
  form->SetFocus();
  EXPECT_EQ(GetForegroundWindow(), form->Handle());
}

// The pictures are the program's icons, one handle each for the whole run.
TEST_F(Win32FormTest, ImageListHandlesAreTheProgramsIcons) {
  auto form = MakeMain();
  ImageList& images = form->Images("ImageList1");
  for (int32_t i = 1; i <= images.Count(); ++i) {
    ICONINFO info{};
    ASSERT_TRUE(
        GetIconInfo(reinterpret_cast<HICON>(static_cast<intptr_t>(images.Picture(i))), &info))
        << "image " << i;
    BITMAP bitmap{};
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32) << "image " << i;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // The notification area gets the picture made at its own size, the same handle each time.
    const int32_t small = Win32Icons::ForNotificationArea(images.Picture(i));
    EXPECT_EQ(Win32Icons::ForNotificationArea(images.Picture(i)), small) << "image " << i;
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(static_cast<intptr_t>(small)), &info));
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON)) << "image " << i;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  EXPECT_EQ(Win32Icons::ForNotificationArea(0x2345), 0x2345) << "none of the program's";
}

// Modal for the program's windows, whose timers go on; a box without a title has the program's.
TEST_F(Win32FormTest, AMessageBoxIsModalForTheProgramAndTitledByIt) {
  auto form = MakeMain();
  form->Show();
  std::string title;
  BOOL formEnabled = TRUE;
  sink.react = [&](const RecordedEvent& e) {
    HWND box = OpenMessageBox();
    if (e.event != FormEvent::Timer || !box) return;
    char text[64] = {};
    GetWindowTextA(box, text, sizeof text);
    title = text;
    formEnabled = IsWindowEnabled(form->Handle());
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  };
  runtime.MsgBox("IP Helper is not supported by this system.", "");
  EXPECT_EQ(title, "WirewatchTest");
  EXPECT_FALSE(formEnabled) << "the form takes input while the box is open";
}

// The icon's callback message is WM_MOUSEMOVE with the icon's own mouse message in lParam: the
// window sees a mouse move whose x is that message number, in twips.
TEST_F(Win32FormTest, IconCallbackIsAMouseMoveWithTheMessageAsX) {
  auto form = MakeMain();
  SendMessageA(form->Handle(), WM_MOUSEMOVE, 1, WM_LBUTTONDBLCLK);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].source, "Main");
  EXPECT_EQ(sink.events[0].event, FormEvent::MouseMove);
  EXPECT_EQ(sink.events[0].args.X, 515.0f * 15);
  EXPECT_EQ(sink.events[0].args.Y, 0.0f);
}

// The run time keeps the program's icons: it adds them again when Explorer announces a new
// notification area, and removes them when the program ends; after that nothing comes back.
TEST_F(Win32FormTest, TheRunTimeAddsItsIconsAgainAndRemovesThemAtTheEnd) {
  auto form = MakeMain();
  std::array<uint8_t, 88> record{};  // the platform's NOTIFYICONDATA, which <windows.h> hides
  record[0] = 88;
  constexpr unsigned long kAdd = 0, kDelete = 2;
  TestShellCalls().clear();
  runtime.NotifyIcons().Notify(kAdd, record.data());
  const UINT created = RegisterWindowMessageA("TaskbarCreated");
  SendMessageA(form->Handle(), created, 0, 0);
  runtime.End();
  SendMessageA(form->Handle(), created, 0, 0);
  EXPECT_EQ(TestShellCalls(), (std::vector<unsigned long>{kAdd, kAdd, kDelete}));
}

TEST_F(Win32FormTest, TopmostSwitchOnAndOffAndAGoneWindow) {
  auto form = MakeMain();
  form->Show();
  const int32_t hWnd = form->hWnd();
  EXPECT_NE(NativeWindowPos::Set(hWnd, -1, 0, 0, 0, 0, 3), 0);
  EXPECT_TRUE(GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(NativeWindowPos::Set(hWnd, -2, 0, 0, 0, 0, 3), 0);
  EXPECT_FALSE(GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT before, after;
  GetWindowRect(form->Handle(), &before);
  NativeWindowPos::Set(hWnd, -1, 5, 5, 1, 1, 3);
  GetWindowRect(form->Handle(), &after);
  EXPECT_TRUE(EqualRect(&before, &after)) << "moved to " << RectText(after);
  form.reset();
  EXPECT_EQ(NativeWindowPos::Set(hWnd, -1, 0, 0, 0, 0, 3), 0);
}

}  // namespace

TEST(Win32SingleInstanceTest, OneHolderPerSessionUntilItGoes) {
  const std::string name = "WirewatchTest." + std::to_string(GetCurrentProcessId());
  auto first = std::make_unique<Win32SingleInstance>(name);
  EXPECT_FALSE(first->AnotherRunning());
  EXPECT_FALSE(first->AnotherRunning()) << "the holder keeps its answer";
  Win32SingleInstance second(name);
  EXPECT_TRUE(second.AnotherRunning());
  first.reset();
  Win32SingleInstance third(name + ".other");
  EXPECT_FALSE(third.AnotherRunning());
}
