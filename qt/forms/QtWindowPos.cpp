#include "qt/forms/QtWindowPos.h"

#include <QWindow>
#include <optional>

#include "platform/WindowPos.h"
#include "qt/desktop/SwayWindows.h"
#include "qt/desktop/X11WindowState.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"

namespace {

using namespace WindowPos;

// Further flags and places of SetWindowPos that the run time honours.
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOACTIVATE = 0x0010;
constexpr int32_t HWND_TOP = 0;
constexpr int32_t HWND_BOTTOM = 1;

void Restack(QWidget& window, int32_t insertAfter) {
  QWindow* handle = window.windowHandle();
  switch (insertAfter) {
    case HWND_TOPMOST:
    case HWND_NOTOPMOST:
      // Qt's stays-on-top flag, on the widget or on its QWindow, makes Qt create another native
      // window (at once, or at the next show on X11); the window manager's state does not.
      if (!X11WindowState::Above(window, insertAfter == HWND_TOPMOST) && handle)
        handle->setFlag(Qt::WindowStaysOnTopHint, insertAfter == HWND_TOPMOST);
      window.raise();
      break;
    case HWND_TOP:
      window.raise();
      break;
    case HWND_BOTTOM:
      window.lower();
      break;
    default:
      break;  // below one given window: X offers no such place for a top-level window
  }
}

}  // namespace

int32_t QtWindowPos::SetWindowPos(int32_t hWnd, int32_t hWndInsertAfter, int32_t X, int32_t Y,
                                  int32_t cx, int32_t cy, uint32_t uFlags) const {
  QtForm* form = forms_ ? forms_(hWnd) : nullptr;
  if (!form) return 0;
  QtFormWindow& window = form->Window();
  const bool move = !(uFlags & SWP_NOMOVE), size = !(uFlags & SWP_NOSIZE);
  if (move || size)
    form->MovePixels(move ? std::optional<QPoint>(QPoint(X, Y)) : std::nullopt,
                     size ? std::optional<QSize>(QSize(cx, cy)) : std::nullopt);
  if (!(uFlags & SWP_NOZORDER)) Restack(window, hWndInsertAfter);
  if (!(uFlags & SWP_NOACTIVATE) && window.isVisible()) {
    window.activateWindow();
    // A Wayland client may not take the focus itself; sway gives it on request.
    if (SwayWindows* sway = SwayWindows::Session()) sway->Raise(window);
  }
  return 1;
}
