// tray_floor.exe: the least a notification-area traffic monitor can do on Windows, as a floor to
// measure wirewatch.exe against (bench/wine_footprint.sh). A hidden window whose 500 ms timer
// reads the interface table with the two GetIfTable calls (the size, then the table into a
// buffer of that size), adds up the octets of every row and tells the shell of a new picture,
// one of four (received, sent, both, neither), with one Shell_NotifyIconA modify when the
// picture changes. Nothing else: no tooltip text, no window drawing, no records. It runs until
// it is ended.
#include "windows/Win32.h"
// after <windows.h>
#include <iphlpapi.h>
#include <shellapi.h>

#include <cstdint>
#include <vector>

namespace {

constexpr UINT kTimer = 1;
constexpr UINT kIntervalMs = 500;

struct Totals {
  DWORD in = 0, out = 0;
};

Totals ReadTotals(std::vector<uint8_t>& buffer) {
  ULONG size = 0;
  GetIfTable(nullptr, &size, FALSE);
  buffer.resize(size);
  Totals t;
  if (size == 0 || GetIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer.data()), &size, FALSE) != 0)
    return t;
  const auto* table = reinterpret_cast<const MIB_IFTABLE*>(buffer.data());
  for (DWORD n = 0; n < table->dwNumEntries; ++n) {
    t.in += table->table[n].dwInOctets;
    t.out += table->table[n].dwOutOctets;
  }
  return t;
}

struct Monitor {
  NOTIFYICONDATAA icon{};
  HICON pictures[4]{};
  int shown = -1;
  Totals last;
  std::vector<uint8_t> buffer;

  void Tick() {
    const Totals now = ReadTotals(buffer);
    const int picture = (now.in != last.in ? 1 : 0) + (now.out != last.out ? 2 : 0);
    last = now;
    if (picture == shown) return;
    shown = picture;
    icon.hIcon = pictures[picture];
    Shell_NotifyIconA(NIM_MODIFY, &icon);
  }
};

Monitor* monitor = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimer) {
    monitor->Tick();
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "WirewatchTrayFloor";
  if (!RegisterClassA(&windowClass)) return 1;
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Tray floor", WS_OVERLAPPED, 0, 0, 0,
                                0, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  Monitor m;
  monitor = &m;
  const LPCSTR names[4] = {IDI_APPLICATION, IDI_INFORMATION, IDI_WARNING, IDI_ERROR};
  for (int i = 0; i < 4; ++i) m.pictures[i] = LoadIconA(nullptr, names[i]);
  m.icon.cbSize = sizeof m.icon;
  m.icon.hWnd = window;
  m.icon.uID = 1;
  m.icon.uFlags = NIF_ICON | NIF_MESSAGE;
  m.icon.uCallbackMessage = WM_APP;
  m.icon.hIcon = m.pictures[0];
  if (!Shell_NotifyIconA(NIM_ADD, &m.icon)) return 1;
  m.shown = 0;
  SetTimer(window, kTimer, kIntervalMs, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  Shell_NotifyIconA(NIM_DELETE, &m.icon);
  return 0;
}
