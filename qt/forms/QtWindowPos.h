#pragma once

#include <cstdint>
#include <functional>

class QtForm;

// SetWindowPos for the forms of the run time. HWND_TOPMOST and HWND_NOTOPMOST set and clear
// the window manager's "above" state on the live window (never re-creating it), raising it
// above ordinary windows; HWND_TOP raises, HWND_BOTTOM lowers. X, Y, cx and cy are the outer
// rectangle in pixels unless SWP_NOMOVE or SWP_NOSIZE. The window is activated unless
// SWP_NOACTIVATE. Returns 0 for a handle that names no form.
class QtWindowPos {
 public:
  using FormLookup = std::function<QtForm*(int32_t hWnd)>;
  explicit QtWindowPos(FormLookup forms) : forms_(std::move(forms)) {}

  int32_t SetWindowPos(int32_t hWnd, int32_t hWndInsertAfter, int32_t X, int32_t Y, int32_t cx,
                       int32_t cy, uint32_t uFlags) const;

 private:
  FormLookup forms_;
};
