/*
 * Checks the Win32 run time against real windows. A test builds the main form with MakeMain,
 * drives it through the form's interface or with window messages, and compares the outcome with
 * what the Win32 API reports or with the events gathered in `sink`. Sent messages are handled
 * before SendMessage returns, so their events can be checked at once; the close request is posted
 * instead and needs the message loop. The expected numbers convert twips to pixels at 15 to 1. The
 * single-instance test at the end needs no form and stands outside the fixture.
 */
#include <gtest/gtest.h>

#include "Win32TestSupport.h"
#include "support/ErrorOf.h"
#include "win32/NativeWindowPos.h"
#include "win32/Win32Screen.h"
#include "win32/Win32SingleInstance.h"

namespace {

class Win32FormTest : public Win32FormTestBase {};

TEST_F(Win32FormTest, MainIsAHiddenFixedToolWindowWithoutButtons) {
  auto form = MakeMain();
  HWND window = form->Handle();
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof caption);
  EXPECT_STREQ(caption, "Wirewatch");
  EXPECT_FALSE(form->Visible());
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the masked style is compared with the
  // whole constant; a plain truth test would pass with one of them.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << std::hex << style;
  EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0)
      << std::hex << style;
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << std::hex << exStyle;
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW) << std::hex << exStyle;
  EXPECT_EQ(form->ScaleMode(), ScaleModes::vbTwips);
}

TEST_F(Win32FormTest, ScreenIsTheWholeScreenInTwipsAt96Dpi) {
  const Screen& screen = runtime.ScreenInfo();
  // 1440 twips to the inch over 96 dots gives 15. At another DPI the checks below would fail for
  // no fault of the screen object, so the test stops here.
  ASSERT_EQ(screen.TwipsPerPixelX(), 15) << "Wine's default logical DPI is 96";
  EXPECT_EQ(screen.TwipsPerPixelY(), 15);
  EXPECT_EQ(screen.Width(), GetSystemMetrics(SM_CXSCREEN) * 15);
  EXPECT_EQ(screen.Height(), GetSystemMetrics(SM_CYSCREEN) * 15);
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
  // Right and bottom edges are exclusive: Picture2 is 161 - 1 = 160 wide and, having no border,
  // has a client area just as wide. Picture1 is 161 by 85 outside and loses two pixels on each
  // side, which leaves 157 by 81.
  for (const Case& c : cases) {
    HWND child = Child(*form, c.name);
    ASSERT_TRUE(child) << c.name;
    const RECT outer = RectInParent(child);
    EXPECT_TRUE(EqualRect(&outer, &c.outer)) << c.name << ": " << RectText(outer);
    RECT client;
    GetClientRect(child, &client);
    EXPECT_TRUE(EqualRect(&client, &c.client)) << c.name << ": " << RectText(client);
    auto surface = form->Picture(c.name);
    // The unit is set before the sizes are read, because they answer in the current scale mode: in
    // twips, Picture2's width would be 2400, not 160.
    surface->ScaleMode(ScaleModes::vbPixels);
    EXPECT_EQ(surface->ScaleWidth(), static_cast<float>(c.client.right)) << c.name;
    EXPECT_EQ(surface->ScaleHeight(), static_cast<float>(c.client.bottom)) << c.name;
  }
  EXPECT_EQ(form->Picture("Picture1")->BorderStyle(), 1);
  EXPECT_EQ(form->Picture("Picture1")->BackColor(), 0x400000u);
}

TEST_F(Win32FormTest, OuterRectangleKeepsTheTwipsAskedForWhileThePixelsStay) {
  auto form = MakeMain();
  form->Move(12820, 8435, 2520, 2635);  // 854.67, 562.33, 168, 175.67 pixels
  RECT outer;
  GetWindowRect(form->Handle(), &outer);
  // Position and size are rounded down separately. The bottom edge is therefore 562 + 175 = 737,
  // although 8435 + 2635 = 11070 twips would put it at pixel 738.
  const RECT expected{854, 562, 854 + 168, 562 + 175};
  EXPECT_TRUE(EqualRect(&outer, &expected)) << RectText(outer);
  // Less 3-pixel borders and a 16-pixel small caption: the client area that the Qt run time
  // gives on every desktop too (qt/ToolWindowFrame).
  RECT client;
  GetClientRect(form->Handle(), &client);
  // 168 less two borders is 162 wide; 175 less two borders and the caption is 153 high.
  const RECT windows{0, 0, 162, 153};
  EXPECT_TRUE(EqualRect(&client, &windows)) << RectText(client);
  // Converting the window's pixels back would give 854 * 15 = 12810 for the left edge, so this
  // holds only if the form remembers the twips it was given. Showing and hiding must not make it
  // forget them.
  EXPECT_EQ(form->Rect(), (TwipsRect{12820, 8435, 2520, 2635}));
  form->Show();
  form->Hide();
  form->Show();
  EXPECT_EQ(form->Rect(), (TwipsRect{12820, 8435, 2520, 2635}));
  // Moved by other means: the pixels are what counts.
  SetWindowPos(form->Handle(), nullptr, 100, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The new position comes from the pixels, 100 * 15 and 200 * 15. The size was not touched and
  // keeps its exact twips: 175 pixels would convert to 2625, not 2635.
  EXPECT_EQ(form->Rect(), (TwipsRect{1500, 3000, 2520, 2635}));
  EXPECT_EQ(ErrorOf([&] { form->Move(0, 0, -15, 15); }),
            static_cast<int32_t>(ErrorNumber::InvalidProcedureCall));
}

TEST_F(Win32FormTest, ShowHideAndWindowStateOfAHiddenWindow) {
  auto form = MakeMain();
  form->WindowState(WindowStates::vbNormal);
  EXPECT_FALSE(form->Visible()) << "setting the normal state must not show a hidden window";
  form->Show();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->WindowState(), WindowStates::vbNormal);
  form->SetFocus();
  EXPECT_EQ(GetForegroundWindow(), form->Handle());
  form->Hide();
  EXPECT_FALSE(form->Visible());
  // The same call succeeded while the window was visible; on a hidden one it has to raise an
  // error, not pass silently.
  EXPECT_EQ(ErrorOf([&] { form->SetFocus(); }),
            static_cast<int32_t>(ErrorNumber::InvalidProcedureCall));
  EXPECT_EQ(ErrorOf([&] { form->WindowState(7); }),
            static_cast<int32_t>(ErrorNumber::InvalidProcedureCall));
}

TEST_F(Win32FormTest, ControlsByNameAndKind) {
  auto form = MakeMain();
  // Lookup ignores case: `label4` here and `Label4` on the next line both find the label.
  EXPECT_EQ(form->Controls("label4").Caption(), "Bytes");
  EXPECT_EQ(form->Controls("Label4").ForeColor(), 0x80C0FFu);
  // The answer is the actual RGB value of the system's button-text colour, not a system colour
  // index with the high bit set.
  EXPECT_EQ(form->Controls("Label5").ForeColor(), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(form->Controls("lblRecv").Rect(), (TwipsRect{560, 1000, 1335, 255}));
  EXPECT_EQ(form->Timers("Timer1").Interval(), 500);
  EXPECT_TRUE(form->Timers("tmrGraph").Enabled());
  const int32_t subscript = static_cast<int32_t>(ErrorNumber::SubscriptOutOfRange);
  // Each accessor finds just its own kind. Timer1 exists, as Timers has shown, yet it is out of
  // range for Controls, with the same error that an unknown name gives.
  EXPECT_EQ(ErrorOf([&] { form->Controls("Timer1"); }), subscript);
  EXPECT_EQ(ErrorOf([&] { form->Picture("Label4"); }), subscript);
  EXPECT_EQ(ErrorOf([&] { form->Timers("Picture1"); }), subscript);
  EXPECT_EQ(ErrorOf([&] { form->Images("nothing"); }), subscript);
}

TEST_F(Win32FormTest, ImageListGivesOneLastingHandlePerPicture) {
  auto form = MakeMain();
  ImageList& images = form->Images("ImageList1");
  ASSERT_EQ(images.Count(), 5);
  std::vector<int32_t> handles;
  for (int32_t i = 1; i <= 5; ++i) {
    const int32_t handle = images.Picture(i);
    EXPECT_NE(handle, 0) << "image " << i;
    EXPECT_EQ(images.Picture(i), handle) << "image " << i;
    ICONINFO info{};
    // The handle travels as a 32-bit integer and is widened through intptr_t. This loses nothing
    // in a 64-bit process, since Windows handles have 32 significant bits.
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(static_cast<intptr_t>(handle)), &info))
        << "image " << i;
    BITMAP bitmap{};
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32) << "image " << i;
    // GetIconInfo creates new copies of both bitmaps, which the caller must delete; the icon
    // itself stays with the image list.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    for (int32_t earlier : handles) EXPECT_NE(handle, earlier) << "image " << i;
    handles.push_back(handle);
  }
  const int32_t outOfBounds = static_cast<int32_t>(ErrorNumber::ImageIndexOutOfBounds);
  // Indexes run from 1 to Count(), so 0 and 6 are the nearest values outside on either side.
  EXPECT_EQ(ErrorOf([&] { images.Picture(0); }), outOfBounds);
  EXPECT_EQ(ErrorOf([&] { images.Picture(6); }), outOfBounds);
}

// The icon's callback message is WM_MOUSEMOVE with the icon's own mouse message in lParam: the
// window sees a mouse move whose x is that message number, in twips.
TEST_F(Win32FormTest, IconCallbackIsAMouseMoveWithTheMessageAsX) {
  auto form = MakeMain();
  // The message is shaped as the shell's callback: the icon's ID in wParam, the mouse message in
  // lParam. WM_LBUTTONDBLCLK is 0x203, or 515; read as a mouse position, its low word gives x =
  // 515 pixels, which is 7725 twips, and its high word gives y = 0.
  SendMessageA(form->Handle(), WM_MOUSEMOVE, 1, WM_LBUTTONDBLCLK);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].source, "Main");
  EXPECT_EQ(sink.events[0].event, FormEvent::MouseMove);
  EXPECT_EQ(sink.events[0].args.X, 515.0f * 15);
  EXPECT_EQ(sink.events[0].args.Y, 0.0f);
}

// Mouse messages at a point of a window, in its client pixels.
struct Press {
  const char* window;  // "Main" or a picture box
  int x, y;
  const char* expected;
};

void Send(HWND window, UINT message, WPARAM keys, int x, int y) {
  SendMessageA(window, message, keys, MAKELPARAM(x, y));
}

TEST_F(Win32FormTest, ClicksGoToTheLabelUnderThePointerOrItsContainer) {
  auto form = MakeMain();
  form->Show();
  const Press presses[] = {
      // Label4 at 1920, 1000 twips in Picture1: pixels 128, 66, right of Label10.
      {"Picture1", 150, 75, "Label4:MouseDown Label4:MouseUp Label4:Click"},
      // Below lblType, right of Label8, above Label6.
      {"Picture1", 150, 36, "Picture1:MouseDown Picture1:MouseUp Picture1:Click"},
      {"Picture2", 80, 20, "Picture2:MouseDown Picture2:MouseUp Picture2:Click"},
      // The form's own background, between the picture boxes.
      {"Main", 100, 61, "Main:MouseDown Main:MouseUp Main:Click"},
  };
  for (const Press& p : presses) {
    sink.events.clear();
    // The message goes to the window of the picture box even where a label is expected to answer:
    // the run time has to find the label from the point.
    HWND window = std::string(p.window) == "Main" ? form->Handle() : Child(*form, p.window);
    Send(window, WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
    Send(window, WM_LBUTTONUP, 0, p.x, p.y);
    EXPECT_EQ(sink.Sequence(), p.expected) << p.window << " at " << p.x << ", " << p.y;
  }
}

TEST_F(Win32FormTest, PressReleaseAndDoubleClickSequences) {
  auto form = MakeMain();
  form->Show();
  HWND picture1 = Child(*form, "Picture1");
  // A release elsewhere is no click; it goes to the control that was pressed.
  Send(picture1, WM_LBUTTONDOWN, MK_LBUTTON, 150, 75);
  // At 150, 36 lies the picture box's own background, so the release lands outside Label4 but in
  // the same window.
  Send(picture1, WM_LBUTTONUP, 0, 150, 36);
  EXPECT_EQ(sink.Sequence(), "Label4:MouseDown Label4:MouseUp");
  // The right button, with its code.
  sink.events.clear();
  Send(picture1, WM_RBUTTONDOWN, MK_RBUTTON, 150, 75);
  Send(picture1, WM_RBUTTONUP, 0, 150, 75);
  EXPECT_EQ(sink.Sequence(), "Label4:MouseDown Label4:MouseUp Label4:Click");
  // Sequence leaves out mouse moves, so the count also shows that none was raised, and it guards
  // the index below.
  ASSERT_EQ(sink.events.size(), 3u);
  EXPECT_EQ(sink.events[1].args.Button, 2);
  // A double click on the background: the release that ends it is no click.
  sink.events.clear();
  HWND main = form->Handle();
  Send(main, WM_LBUTTONDOWN, MK_LBUTTON, 100, 61);
  Send(main, WM_LBUTTONUP, 0, 100, 61);
  // Windows sends this message in place of the second WM_LBUTTONDOWN, which is why no second
  // MouseDown is expected.
  Send(main, WM_LBUTTONDBLCLK, MK_LBUTTON, 100, 61);
  Send(main, WM_LBUTTONUP, 0, 100, 61);
  EXPECT_EQ(sink.Sequence(), "Main:MouseDown Main:MouseUp Main:Click Main:DblClick Main:MouseUp");
  // Positions: a label's from its own corner, the window's in twips.
  sink.events.clear();
  Send(picture1, WM_MOUSEMOVE, 0, 150, 75);
  Send(main, WM_MOUSEMOVE, 0, 100, 61);
  // The events are read one by one because Sequence skips mouse moves. Label4's corner is at pixel
  // 128, 66 (1000 / 15 rounded down), so the pointer is at 150 - 128 = 22 and 75 - 66 = 9 within
  // it.
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].source, "Label4");
  EXPECT_EQ(sink.events[0].args.X, 22.0f * 15);
  EXPECT_EQ(sink.events[0].args.Y, 9.0f * 15);
  EXPECT_EQ(sink.events[1].source, "Main");
  EXPECT_EQ(sink.events[1].args.X, 100.0f * 15);
}

TEST_F(Win32FormTest, CloseRequestUnloadsOnceAndEndsTheLoop) {
  auto form = MakeMain();
  // Posted, not sent: the request waits in the queue until Run has raised Load and takes messages.
  // Sent, it would reach the form before the loop had begun.
  PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
  // That Run returns at all shows that the unload ended the loop; otherwise the test would hang
  // here.
  EXPECT_EQ(runtime.Run(*form), 0);
  EXPECT_EQ(sink.Sequence(), "Main:Load Main:QueryUnload Main:Unload");
  EXPECT_FALSE(form->Loaded());
  // Asked again, an unloaded form raises nothing.
  SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
  // `sink` was not cleared, so an unchanged sequence means that the second request added nothing.
  EXPECT_EQ(sink.Sequence(), "Main:Load Main:QueryUnload Main:Unload");
}

TEST_F(Win32FormTest, TaskbarCreatedReachesTheRunTime) {
  auto form = MakeMain();
  int created = 0;
  runtime.OnTaskbarCreated([&created] { ++created; });
  // RegisterWindowMessage returns the same number for the same string throughout a session, so
  // this is the very message that the shell broadcasts.
  SendMessageA(form->Handle(), RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  EXPECT_EQ(created, 1);
}

TEST_F(Win32FormTest, TopmostSwitchOnAndOffAndAGoneWindow) {
  auto form = MakeMain();
  form->Show();
  // Kept in a variable because the number is used once more after the form is gone.
  const int32_t hWnd = form->hWnd();
  // The arguments follow SetWindowPos: -1 puts the window among the topmost ones, -2 takes it out
  // again, and flags 3 are SWP_NOSIZE and SWP_NOMOVE together.
  EXPECT_NE(NativeWindowPos::Set(hWnd, -1, 0, 0, 0, 0, 3), 0);
  EXPECT_TRUE(GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(NativeWindowPos::Set(hWnd, -2, 0, 0, 0, 0, 3), 0);
  EXPECT_FALSE(GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT before, after;
  GetWindowRect(form->Handle(), &before);
  // With flags 3, the position 5, 5 and the size 1 by 1 must be ignored, so the rectangle stays as
  // it was.
  NativeWindowPos::Set(hWnd, -1, 5, 5, 1, 1, 3);
  GetWindowRect(form->Handle(), &after);
  EXPECT_TRUE(EqualRect(&before, &after)) << "moved to " << RectText(after);
  form.reset();
  // The window went with its form, and the call reports this by returning 0.
  EXPECT_EQ(NativeWindowPos::Set(hWnd, -1, 0, 0, 0, 0, 3), 0);
}

}  // namespace

TEST(Win32SingleInstanceTest, OneHolderPerSessionUntilItGoes) {
  // The process ID keeps test runs side by side from taking each other for a second instance.
  const std::string name = "WirewatchTest." + std::to_string(GetCurrentProcessId());
  auto first = std::make_unique<Win32SingleInstance>(name);
  // Asked before `second` exists, so that the first object is certain to be the holder.
  EXPECT_FALSE(first->AnotherRunning());
  EXPECT_FALSE(first->AnotherRunning()) << "the holder keeps its answer";
  Win32SingleInstance second(name);
  EXPECT_TRUE(second.AnotherRunning());
  first.reset();
  Win32SingleInstance third(name + ".other");
  // Another name is another lock: this object is the first of its own, though `second` is still
  // alive.
  EXPECT_FALSE(third.AnotherRunning());
}
