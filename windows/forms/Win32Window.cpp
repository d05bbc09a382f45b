#include "windows/forms/Win32Window.h"

#include <algorithm>

Win32Window::~Win32Window() {
  if (!hwnd_) return;
  // Messages sent while the window goes find no object any more.
  SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

const char* Win32Window::ClassName() {
  static const char* const name = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Double clicks are events of their own; the window paints its whole client area itself.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Dispatch;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = "WirewatchWindow";
    RegisterClassExA(&wc);
    return wc.lpszClassName;
  }();
  return name;
}

void Win32Window::Create(DWORD exStyle, DWORD style, const char* caption, HWND parent,
                         const RECT& outer) {
  hwnd_ = CreateWindowExA(exStyle, ClassName(), caption, style, outer.left, outer.top,
                          outer.right - outer.left, outer.bottom - outer.top, parent, nullptr,
                          GetModuleHandleA(nullptr), this);
}

LRESULT CALLBACK Win32Window::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    static_cast<Win32Window*>(created->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
  return self->WindowProc(message, wParam, lParam);
}

LRESULT Win32Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd_, message, wParam, lParam);
}

void Win32Window::PaintBuffered(const std::function<void(HDC buffer, const RECT& client)>& draw) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  HDC buffer = CreateCompatibleDC(dc);
  HBITMAP bitmap =
      CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
  HGDIOBJ previous = SelectObject(buffer, bitmap);
  draw(buffer, client);
  BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
         ps.rcPaint.bottom - ps.rcPaint.top, buffer, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  SelectObject(buffer, previous);
  DeleteObject(bitmap);
  DeleteDC(buffer);
  EndPaint(hwnd_, &ps);
}
