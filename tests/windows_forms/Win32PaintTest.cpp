#include <gtest/gtest.h>

#include <algorithm>

#include "support/Win32TestSupport.h"
#include "windows/forms/Win32Label.h"

namespace {

class Win32PaintTest : public Win32FormTestBase {
 protected:
  std::unique_ptr<Win32Form> ShownMain() {
    auto form = MakeMain();
    form->Move(1500, 1500, 2520, 2635);
    form->Show();
    UpdateWindow(form->Handle());
    Pump(100);
    return form;
  }
};

// The box of ink (pixels other than the background) inside `box`; empty when there is none.
RECT InkIn(const Pixels& pixels, RECT box, uint32_t background) {
  RECT ink{box.right, box.bottom, box.left - 1, box.top - 1};
  for (int y = std::max(0L, box.top); y < std::min<long>(pixels.height, box.bottom); ++y)
    for (int x = std::max(0L, box.left); x < std::min<long>(pixels.width, box.right); ++x) {
      if (pixels.At(x, y) == background) continue;
      ink.left = std::min<long>(ink.left, x);
      ink.top = std::min<long>(ink.top, y);
      ink.right = std::max<long>(ink.right, x + 1);
      ink.bottom = std::max<long>(ink.bottom, y + 1);
    }
  if (ink.right < ink.left) return RECT{};
  return ink;
}

// The ink of `text` in `font`, drawn where nothing cuts it.
SIZE WholeInk(const std::string& text, HFONT font) {
  constexpr int kWidth = 400, kHeight = 100;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all{0, 0, kWidth, kHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0xFFFFFF);
  SelectObject(dc, font);
  RECT at{10, 10, kWidth, kHeight};
  DrawTextA(dc, text.c_str(), -1, &at, DT_NOPREFIX | DT_SINGLELINE);
  Pixels pixels;
  pixels.width = kWidth;
  pixels.height = kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels.rgb.push_back(GetPixel(dc, x, y));
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  const RECT ink = InkIn(pixels, all, 0);
  return SIZE{ink.right - ink.left, ink.bottom - ink.top};
}

// Each caption, at its widest, is drawn whole inside its box: as much ink as where nothing cuts
// it. Only one label is captioned at a time, so the ink inside its box is its own.
TEST_F(Win32PaintTest, CaptionsFitInsideTheirBoxes) {
  auto form = ShownMain();
  constexpr uint32_t kPanel = 0x400000;
  struct Case {
    const char* label;
    const char* caption;
  } cases[] = {
      // Totals and differences of today's links: a terabyte stays whole.
      {"lblRecv", "1,000,000,000,000"},
      {"lblSent", "1,000,000,000,000"},
      {"lblBPSr", "1000000000000"},
      {"lblBPSs", "1000000000000"},
      {"Label9", "Received"},
      {"Label7", "Sent"},
      {"Label4", "Bytes"},
      {"Label6", "Bytes"},
      {"Label8", "Bps"},
      {"Label10", "Bps"},
      {"lblType", "Local Area Connection"},
  };
  HWND picture1 = Child(*form, "Picture1");
  RECT client;
  GetClientRect(picture1, &client);
  for (const auto& c : cases) form->Controls(c.label).Caption("");
  for (const auto& c : cases) {
    auto& label = dynamic_cast<Win32Label&>(form->Controls(c.label));
    label.Caption(c.caption);
    UpdateWindow(picture1);
    RECT visible;
    IntersectRect(&visible, &label.Pixels(), &client);
    const RECT ink = InkIn(Capture(picture1), visible, kPanel);
    const SIZE whole = WholeInk(c.caption, label.Font());
    EXPECT_EQ(ink.right - ink.left, whole.cx)
        << c.label << ": ink " << RectText(ink) << " in box " << RectText(visible);
    EXPECT_EQ(ink.bottom - ink.top, whole.cy)
        << c.label << ": ink " << RectText(ink) << " in box " << RectText(visible);
    label.Caption("");
  }
  // The connection line with its speed wraps to a second line of the default font.
  form->Controls("lblType").Caption("Local Area Connection (100 Mbps)");
  UpdateWindow(picture1);
  const RECT lower{0, 17, 157, 33};
  const RECT ink = InkIn(Capture(picture1), lower, kPanel);
  EXPECT_FALSE(IsRectEmpty(&ink)) << "no second line of lblType";
}

// A caption set while the window is hidden is drawn, whole, when the window shows again.
TEST_F(Win32PaintTest, CaptionsSetWhileHiddenShowWhenShown) {
  auto form = ShownMain();
  constexpr uint32_t kPanel = 0x400000;
  HWND picture1 = Child(*form, "Picture1");
  auto& label = dynamic_cast<Win32Label&>(form->Controls("lblRecv"));
  label.Caption("1");
  UpdateWindow(picture1);
  form->Hide();
  Pump(50);
  label.Caption("-2,147,483,648");
  form->Show();
  UpdateWindow(form->Handle());
  Pump(50);
  RECT client, visible;
  GetClientRect(picture1, &client);
  IntersectRect(&visible, &label.Pixels(), &client);
  const RECT ink = InkIn(Capture(picture1), visible, kPanel);
  const SIZE whole = WholeInk("-2,147,483,648", label.Font());
  EXPECT_EQ(ink.right - ink.left, whole.cx) << "ink " << RectText(ink);
  EXPECT_EQ(ink.bottom - ink.top, whole.cy) << "ink " << RectText(ink);
}

TEST_F(Win32PaintTest, LabelColoursAreTheLayoutsAndChangeOnRequest) {
  auto form = ShownMain();
  HWND picture1 = Child(*form, "Picture1");
  // Label4 from where Label10 above it ends.
  RECT box = dynamic_cast<Win32Label&>(form->Controls("Label4")).Pixels();
  box.left = dynamic_cast<Win32Label&>(form->Controls("Label10")).Pixels().right;
  auto colours = [&] {
    std::vector<uint32_t> seen;
    const Pixels pixels = Capture(picture1);
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < std::min<long>(box.right, pixels.width); ++x)
        if (std::find(seen.begin(), seen.end(), pixels.At(x, y)) == seen.end())
          seen.push_back(pixels.At(x, y));
    return seen;
  };
  // "Small Fonts" is a bitmap font: its text has the exact colour.
  std::vector<uint32_t> seen = colours();
  std::string list;
  for (uint32_t c : seen) list += std::to_string(c) + " ";
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0x80C0FFu), seen.end()) << list;
  form->Controls("Label4").ForeColor(0xFF0000);
  UpdateWindow(picture1);
  seen = colours();
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0xFF0000u), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), 0x80C0FFu), seen.end());
}

// What the graph draws stays through hiding, showing and being covered, AutoRedraw or not.
TEST_F(Win32PaintTest, PictureBoxKeepsItsDrawing) {
  auto form = ShownMain();
  HWND picture2 = Child(*form, "Picture2");
  auto surface = form->Picture("Picture2");
  surface->ScaleMode(ScaleModes::vbPixels);
  surface->AutoRedraw(false);
  surface->Line(0, 0, 159, 49, 0x00FF00);
  surface->Box(10, 10, 20, 20, 0xFFFFFF);
  UpdateWindow(picture2);
  const Pixels drawn = Capture(picture2);
  ASSERT_EQ(drawn.At(0, 0), 0x00FF00u);
  ASSERT_EQ(drawn.At(159, 49), 0x00FF00u);
  ASSERT_EQ(drawn.At(10, 15), 0xFFFFFFu);
  ASSERT_EQ(drawn.At(15, 15), 0u);

  auto same = [&](const char* after) {
    const Pixels now = Capture(picture2);
    EXPECT_TRUE(now.rgb == drawn.rgb) << "drawing lost after " << after;
  };
  form->Hide();
  Pump(50);
  form->Show();
  UpdateWindow(form->Handle());
  Pump(50);
  same("hide and show");

  RECT outer;
  GetWindowRect(picture2, &outer);
  HWND cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, outer.left,
                               outer.top, outer.right - outer.left, outer.bottom - outer.top,
                               nullptr, nullptr, nullptr, nullptr);
  Pump(50);
  DestroyWindow(cover);
  // What the cover hid is damage to paint again from the bitmap.
  RedrawWindow(form->Handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(50);
  same("being covered");

  EXPECT_EQ(surface->ScaleWidth(), 160.0f);
  surface->Cls();
  UpdateWindow(picture2);
  EXPECT_EQ(Capture(picture2).At(0, 0), 0u) << "Cls clears to the back colour";
}

}  // namespace
