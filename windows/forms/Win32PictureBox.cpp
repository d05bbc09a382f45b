/*
 * Shows a persistent drawing surface in a child window, with labels painted over it. A change to
 * the surface invalidates the window, and the next WM_PAINT copies the surface and then draws the
 * labels into one buffer. The surface is shared and may outlive the box, so the links between the
 * two are made in the constructor and cut in the destructor.
 */
#include "windows/forms/Win32PictureBox.h"

#include <algorithm>

#include "windows/forms/Win32Screen.h"
#include "windows/forms/Win32Surface.h"

namespace {

constexpr uint32_t kDefaultBackColor = 0;  // black
constexpr int kBorderPixels = 2;           // the client edge

}  // namespace

Win32PictureBox::Win32PictureBox(const ControlLayout& layout, HWND parent,
                                 const Win32Screen& screen, Win32Container::Deliver deliver)
    : rect_(layout.Rect), foreColor_(layout.ForeColor.value_or(GetSysColor(COLOR_BTNTEXT))) {
  const int left = screen.PixelsX(rect_.Left), top = screen.PixelsY(rect_.Top);
  const int width = std::max(0, screen.PixelsX(rect_.Width));
  const int height = std::max(0, screen.PixelsY(rect_.Height));
  const int border = layout.BorderStyle == 1 ? kBorderPixels : 0;
  // The surface matches the client area, not the outer box: a bordered box 100 pixels wide gets a
  // surface 96 wide, as the edge takes 2 on each side.
  surface_ =
      std::make_shared<Win32Surface>(width - 2 * border, height - 2 * border, layout.BorderStyle,
                                     layout.BackColor.value_or(kDefaultBackColor),
                                     screen.TwipsPerPixelX(), screen.TwipsPerPixelY());
  Create(border ? WS_EX_CLIENTEDGE : 0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
         layout.Name.c_str(), parent, RECT{left, top, left + width, top + height});
  // The weak pointer keeps the converter from prolonging the surface's life; once the surface is
  // gone, the converter returns default units.
  std::weak_ptr<Win32Surface> drawing = surface_;
  labels_ = std::make_unique<Win32Container>(
      layout.Name, Handle(), screen.TwipsPerPixelX(), screen.TwipsPerPixelY(),
      [drawing](POINT p) {
        Win32Container::Units units;
        if (auto surface = drawing.lock()) surface->ToUnits(p.x, p.y, units.x, units.y);
        return units;
      },
      std::move(deliver));
  HWND window = Handle();
  surface_->OnChange([window] { InvalidateRect(window, nullptr, FALSE); });
}

Win32PictureBox::~Win32PictureBox() {
  // The callback holds a bare window handle, so a surface that lives on must not call it after the
  // window is gone.
  surface_->OnChange(nullptr);
}

LRESULT Win32PictureBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;  // the paint covers every pixel
  if (message == WM_PAINT) {
    Paint();
    return 0;
  }
  // Messages sent while the window is being created arrive before labels_ is set.
  if (labels_ && labels_->Mouse(message, wParam, lParam)) return 0;
  return Win32Window::WindowProc(message, wParam, lParam);
}

void Win32PictureBox::Paint() {
  PaintBuffered([this](HDC buffer, const RECT&) {
    // The drawing goes in first because it covers the client area and would wipe out the labels.
    BitBlt(buffer, 0, 0, surface_->Width(), surface_->Height(), surface_->Dc(), 0, 0, SRCCOPY);
    labels_->PaintLabels(buffer);
  });
}
