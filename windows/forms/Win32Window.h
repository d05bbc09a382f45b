#pragma once

#include <functional>

#include "windows/Win32.h"

// A window of the run time's own class whose messages go to this object. The window goes with
// the object.
class Win32Window {
 public:
  Win32Window() = default;
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  HWND Handle() const { return hwnd_; }

 protected:
  // `outer` in pixels of the parent's client area, or of the screen for a top-level window.
  void Create(DWORD exStyle, DWORD style, const char* caption, HWND parent, const RECT& outer);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_PAINT: `draw` paints the whole client area off screen, which then goes to the screen in
  // one copy, so nothing flickers.
  void PaintBuffered(const std::function<void(HDC buffer, const RECT& client)>& draw);

 private:
  static LRESULT CALLBACK Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static const char* ClassName();

  HWND hwnd_ = nullptr;
};
