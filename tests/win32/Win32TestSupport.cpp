/*
 * Drives real windows and turns what they did into text or pixels that a test can compare. Make
 * builds a form whose events go to the fixture's sink, Pump delivers queued messages, and Sequence
 * condenses the recorded events into one line.
 */
#include "Win32TestSupport.h"

#include <chrono>

#include "monitor/MainLayout.h"

const char* EventName(FormEvent event) {
  switch (event) {
    case FormEvent::Load:
      return "Load";
    case FormEvent::QueryUnload:
      return "QueryUnload";
    case FormEvent::Unload:
      return "Unload";
    case FormEvent::Click:
      return "Click";
    case FormEvent::DblClick:
      return "DblClick";
    case FormEvent::MouseDown:
      return "MouseDown";
    case FormEvent::MouseUp:
      return "MouseUp";
    case FormEvent::MouseMove:
      return "MouseMove";
    case FormEvent::Timer:
      return "Timer";
  }
  return "?";
}

std::string RecordingSink::Sequence() const {
  std::string text;
  for (const RecordedEvent& e : events) {
    // Moves are left out, so the text does not depend on how many arrive; Count still sees them.
    if (e.event == FormEvent::MouseMove) continue;
    if (!text.empty()) text += ' ';
    text += e.source + ":" + EventName(e.event);
  }
  return text;
}

std::unique_ptr<Win32Form> Win32FormTestBase::Make(const FormLayout& layout) {
  auto form = runtime.CreateForm(layout, sink);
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
    // Sleeps until a message arrives or 10 ms pass, so the loop neither spins nor misses its
    // deadline by much.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

HWND Child(const Win32Form& form, const char* name) {
  return FindWindowExA(form.Handle(), nullptr, nullptr, name);
}

RECT RectInParent(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // Both corners are mapped as points: screen (110, 220) to (150, 240) under a client origin of
  // (100, 200) becomes (10, 20) to (50, 40).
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
  // Row by row, as At expects: at width 3, pixel (1, 2) is element 7.
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) pixels.rgb.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return pixels;
}

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") to (" +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}
