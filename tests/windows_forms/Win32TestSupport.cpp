/*
 * Helpers for tests that drive real Win32 windows. The form makers hand over a Win32Form built by
 * the fixture's runtime and sink; Pump then lets its messages be handled on the calling thread,
 * after which the finders and Capture read back child windows, rectangles and pixels. TestShell
 * records its messages in the one list that TestShellCalls returns, which lasts from test to test
 * unless a caller clears it.
 */
#include "support/Win32TestSupport.h"

#include <chrono>

#include "monitor/MainLayout.h"

std::string WithoutDisplay() {
  const char* display = std::getenv("DISPLAY");
  // An empty result means a display is named; DISPLAY set to nothing counts as unset.
  return display && *display ? "" : "no X display for Wine's windows";
}

int __stdcall TestShell(unsigned long dwMessage, void*) {
  TestShellCalls().push_back(dwMessage);
  return 1;
}

std::vector<unsigned long>& TestShellCalls() {
  static std::vector<unsigned long> calls;
  return calls;
}

std::unique_ptr<Win32Form> Win32FormTestBase::Make(const FormLayout& layout) {
  auto form = runtime.CreateForm(layout, sink);
  // The cast is unchecked, so it relies on the runtime creating a Win32Form.
  return std::unique_ptr<Win32Form>(static_cast<Win32Form*>(form.release()));
}

std::unique_ptr<Win32Form> Win32FormTestBase::MakeMain() {
  return Make(MainLayout());
}

void Pump(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  MSG msg;
  while (std::chrono::steady_clock::now() < until) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Sleeps until new input or 10 ms pass, so the loop neither spins nor overruns its deadline by
    // much when idle.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

namespace {

BOOL CALLBACK FindMessageBox(HWND window, LPARAM result) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  // The class that Windows gives dialog boxes, message boxes included; returning FALSE ends the
  // enumeration at the first one.
  if (std::string(name) != "#32770") return TRUE;
  *reinterpret_cast<HWND*>(result) = window;
  return FALSE;
}

}  // namespace

HWND OpenMessageBox() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMessageBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND Child(const Win32Form& form, const char* name) {
  return FindWindowExA(form.Handle(), nullptr, nullptr, name);
}

RECT RectInParent(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

Pixels Capture(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  Pixels pixels;
  pixels.width = client.right;
  pixels.height = client.bottom;
  HDC dc = GetDC(window);
  // Row by row, so (x, y) is at y * width + x: in a window 10 wide, (3, 2) is element 23.
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) pixels.rgb.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return pixels;
}

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") to (" +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}
