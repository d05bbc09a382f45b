/*
 * Widens both 32-bit handles and calls SetWindowPos, whose result is zero on failure with the
 * reason left in GetLastError.
 */
#include "windows/forms/NativeWindowPos.h"

#include "windows/Win32.h"
#include "windows/forms/Win32Handle.h"

int32_t NativeWindowPos::Set(int32_t hWnd, int32_t hWndInsertAfter, int32_t X, int32_t Y,
                             int32_t cx, int32_t cy, uint32_t uFlags) {
  return ::SetWindowPos(static_cast<HWND>(NativeHandle(hWnd)),
                        static_cast<HWND>(NativeHandle(hWndInsertAfter)), X, Y, cx, cy, uFlags);
}
