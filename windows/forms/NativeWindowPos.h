#pragma once

#include <cstdint>

// SetWindowPos with the 32-bit handles of the platform layer; insert-after places such as
// HWND_TOPMOST (-1) are handles too and are sign-extended the same way.
class NativeWindowPos {
 public:
  static int32_t Set(int32_t hWnd, int32_t hWndInsertAfter, int32_t X, int32_t Y, int32_t cx,
                     int32_t cy, uint32_t uFlags);
};
