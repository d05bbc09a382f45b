#pragma once

// Names here are macros of <windows.h>: this header and windows/Win32.h never meet in one file.
#if defined(_WINDOWS_) || defined(WIREWATCH_WIN32_H)
#error "platform/NotifyIcon.h and <windows.h> do not go in one file: see windows/Win32.h"
#endif
#define WIREWATCH_CLASHES_WITH_WINDOWS_H 1

#include <cstdint>
#include <functional>

// NOTIFYICONDATAA in the layout of its first version, 32-bit handles.
struct NOTIFYICONDATA {
  uint32_t cbSize;
  int32_t hWnd;
  uint32_t uID;
  uint32_t uFlags;
  uint32_t uCallbackMessage;
  int32_t hIcon;
  char szTip[64];  // ANSI text
};
static_assert(sizeof(NOTIFYICONDATA) == 88, "NOTIFYICONDATA must keep its 88-byte layout");

namespace NotifyIcon {
constexpr uint32_t NIM_ADD = 0;
constexpr uint32_t NIM_MODIFY = 1;
constexpr uint32_t NIM_DELETE = 2;
constexpr uint32_t NIF_MESSAGE = 1;
constexpr uint32_t NIF_ICON = 2;
constexpr uint32_t NIF_TIP = 4;
constexpr uint32_t WM_MOUSEMOVE = 0x200;
constexpr uint32_t WM_LBUTTONDOWN = 0x201;
constexpr uint32_t WM_LBUTTONUP = 0x202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x203;
constexpr uint32_t WM_RBUTTONDOWN = 0x204;
constexpr uint32_t WM_RBUTTONUP = 0x205;
constexpr uint32_t WM_MBUTTONDOWN = 0x207;
constexpr uint32_t WM_MBUTTONUP = 0x208;
}  // namespace NotifyIcon

// Shell_NotifyIconA: adds, modifies or deletes the icon that the record names (hWnd, uID). The
// icon's mouse messages reach the record's window as uCallbackMessage with the mouse message in
// lParam; a form sees them as a mouse move whose x is that message number in its own unit.
// Returns non-zero on success.
using ShellNotifyIconFn = std::function<int32_t(uint32_t dwMessage, const NOTIFYICONDATA* lpData)>;
