#include "windows/forms/Win32Label.h"

#include <algorithm>

#include "windows/forms/Win32Screen.h"

Win32Label::Win32Label(const ControlLayout& layout, HWND container, const Win32Screen& screen,
                       HFONT font)
    : name_(layout.Name),
      container_(container),
      rect_(layout.Rect),
      font_(font),
      caption_(layout.Caption),
      foreColor_(layout.ForeColor),
      backColor_(layout.BackColor),
      align_(layout.Align) {
  const int left = screen.PixelsX(rect_.Left), top = screen.PixelsY(rect_.Top);
  pixels_ = RECT{left, top, left + std::max(0, screen.PixelsX(rect_.Width)),
                 top + std::max(0, screen.PixelsY(rect_.Height))};
}

void Win32Label::Caption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  Changed();
}

// The colour layout 0x00BBGGRR is a COLORREF's.
uint32_t Win32Label::ForeColor() const {
  return foreColor_ ? *foreColor_ : GetSysColor(COLOR_BTNTEXT);
}

void Win32Label::ForeColor(uint32_t color) {
  if (foreColor_ == color) return;
  foreColor_ = color;
  Changed();
}

// A hidden window is painted whole when it is shown again, so while it is hidden a change needs
// no repaint of its own; asking for one anyway is a call into the system on every tick that
// traffic flows (under Wine, a request to its server).
void Win32Label::Changed() const {
  if (!IsWindowVisible(container_)) return;
  InvalidateRect(container_, &pixels_, FALSE);
}

// Lines break at CR LF, CR or LF and wrap at word boundaries; an ampersand is an ampersand. The
// caption shows up to its first NUL, as the text of every Windows control does.
void Win32Label::Paint(HDC dc) const {
  RECT box = pixels_;
  if (backColor_) {
    HBRUSH brush = CreateSolidBrush(*backColor_);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
  }
  if (caption_.empty()) return;
  UINT flags = DT_WORDBREAK | DT_NOPREFIX | DT_TOP;
  if (align_ == Alignment::Right) flags |= DT_RIGHT;
  if (align_ == Alignment::Center) flags |= DT_CENTER;
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF color = SetTextColor(dc, ForeColor());
  HGDIOBJ font = SelectObject(dc, font_);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
  DrawTextA(dc, caption_.c_str(), -1, &box, flags);
  RestoreDC(dc, saved);
  SelectObject(dc, font);
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
}
