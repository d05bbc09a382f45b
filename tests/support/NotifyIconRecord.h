#pragma once

#include <cstdint>
#include <cstring>

#include "platform/NotifyIcon.h"

// The record a program hands the shell for its icon: a window to call back with mouse moves,
// a picture and a tip, the rest of whose 64 bytes are spaces, as a fixed-length string leaves
// them.
inline NOTIFYICONDATA NotifyIconRecord(int32_t hWnd, int32_t hIcon, const char* tip) {
  using namespace NotifyIcon;
  NOTIFYICONDATA data{};
  data.cbSize = sizeof data;
  data.hWnd = hWnd;
  data.uID = 1;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_MOUSEMOVE;
  data.hIcon = hIcon;
  std::memset(data.szTip, ' ', sizeof data.szTip);
  std::memcpy(data.szTip, tip, std::strlen(tip) + 1);
  return data;
}
