/*
 * Routes a window's mouse messages to the label under the pointer or to the window itself, and
 * paints the labels. Mouse finds its target with At, Relative works out the coordinates, and
 * deliver_ receives the event. Two fields carry state between messages: a press sets pressed_ and
 * pressWasDouble_, and the next release uses them to choose who gets MouseUp and whether a Click
 * follows.
 */
#include "windows/forms/Win32Container.h"

#include <windowsx.h>

#include "windows/forms/Win32Label.h"

namespace {

int16_t ButtonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return 4;
    default:
      return 0;
  }
}

// Uses the codes of ButtonOf but can combine them: left and middle held together give 1 + 4 = 5.
int16_t ButtonsHeld(WPARAM wParam) {
  int16_t code = 0;
  if (wParam & MK_LBUTTON) code |= 1;
  if (wParam & MK_RBUTTON) code |= 2;
  if (wParam & MK_MBUTTON) code |= 4;
  return code;
}

int16_t ShiftCode(WPARAM wParam) {
  int16_t code = 0;
  if (wParam & MK_SHIFT) code |= 1;
  if (wParam & MK_CONTROL) code |= 2;
  // wParam has no flag for the Alt key, so its state is asked for; a negative value means it is
  // down.
  if (GetKeyState(VK_MENU) < 0) code |= 4;
  return code;
}

}  // namespace

Win32Container::Win32Container(std::string name, HWND window, int32_t twipsPerPixelX,
                               int32_t twipsPerPixelY, ToUnits toUnits, Deliver deliver)
    : name_(std::move(name)),
      window_(window),
      twipsPerPixelX_(twipsPerPixelX),
      twipsPerPixelY_(twipsPerPixelY),
      toUnits_(std::move(toUnits)),
      deliver_(std::move(deliver)) {}

// Defined here because destroying the labels needs the full Win32Label, which the header only
// declares.
Win32Container::~Win32Container() = default;

void Win32Container::Add(std::unique_ptr<Win32Label> label) {
  labels_.push_back(std::move(label));
}

Win32Label* Win32Container::Find(const std::string& name) const {
  // The label added first wins when names repeat.
  for (const auto& label : labels_)
    if (label->Name() == name) return label.get();
  return nullptr;
}

void Win32Container::PaintLabels(HDC dc) const {
  // Later labels are painted over earlier ones, so At searches in the opposite order to hit the
  // one on top.
  for (const auto& label : labels_) label->Paint(dc);
}

Win32Container::Target Win32Container::At(POINT p) const {
  for (auto it = labels_.rbegin(); it != labels_.rend(); ++it)
    if (PtInRect(&(*it)->Pixels(), p)) return Relative((*it)->Name(), p);
  return Relative(name_, p);
}

// A label's events carry twips from its own corner; the window's its own unit.
Win32Container::Target Win32Container::Relative(const std::string& name, POINT p) const {
  if (const Win32Label* label = Find(name); label && name != name_) {
    // At 15 twips per pixel, x = 30 over a label whose left edge is 10 gives 20 * 15 = 300 twips.
    // While the mouse is captured the pointer may be outside the label, and the values can be
    // negative.
    const RECT& box = label->Pixels();
    return Target{name, Units{static_cast<float>((p.x - box.left) * twipsPerPixelX_),
                              static_cast<float>((p.y - box.top) * twipsPerPixelY_)}};
  }
  return Target{name_, toUnits_(p)};
}

MouseArgs Win32Container::Args(WPARAM wParam, const Target& target, int16_t button) const {
  return MouseArgs{button, ShiftCode(wParam), target.at.x, target.at.y};
}

bool Win32Container::Mouse(UINT message, WPARAM wParam, LPARAM lParam) {
  // These macros keep the sign, which matters under capture: positions left of or above the client
  // area are negative.
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_MOUSEMOVE: {
      const Target target = At(p);
      deliver_(target.name, FormEvent::MouseMove, Args(wParam, target, ButtonsHeld(wParam)));
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      // The release comes here wherever the pointer goes meanwhile.
      SetCapture(window_);
      const Target target = At(p);
      pressed_ = target.name;
      // A double click arrives as down, up, double-click, up. Remembering the second press keeps
      // its release from giving another Click.
      pressWasDouble_ =
          message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
      deliver_(target.name, pressWasDouble_ ? FormEvent::DblClick : FormEvent::MouseDown,
               Args(wParam, target, ButtonOf(message)));
      return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      if (GetCapture() == window_) ReleaseCapture();
      RECT client;
      GetClientRect(window_, &client);
      const Target under = At(p);
      // The pressed control gets the release even when the pointer has moved elsewhere. A release
      // without a known press goes to what is under the pointer and gives no Click.
      const std::string source = pressed_.empty() ? under.name : pressed_;
      // A click is a press and a release on the same control, not the end of a double click.
      const bool click =
          !pressed_.empty() && under.name == pressed_ && !pressWasDouble_ && PtInRect(&client, p);
      // Cleared before the events go out, so a handler that lets the window process further
      // messages meets no stale press; source is a copy and stays valid.
      pressed_.clear();
      const int16_t button = ButtonOf(message);
      deliver_(source, FormEvent::MouseUp, Args(wParam, Relative(source, p), button));
      if (click) deliver_(source, FormEvent::Click, Args(wParam, under, button));
      return true;
    }
    default:
      return false;
  }
}
