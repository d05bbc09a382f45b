#pragma once

// Names here are macros of <windows.h>: this header and windows/Win32.h never meet in one file.
#if defined(_WINDOWS_) || defined(WIREWATCH_WIN32_H)
#error "platform/WindowPos.h and <windows.h> do not go in one file: see windows/Win32.h"
#endif
#define WIREWATCH_CLASHES_WITH_WINDOWS_H 1

#include <cstdint>
#include <functional>

// SetWindowPos; only the stacking-order use is needed. Returns non-zero on success.
using SetWindowPosFn = std::function<int32_t(int32_t hWnd, int32_t hWndInsertAfter, int32_t X,
                                             int32_t Y, int32_t cx, int32_t cy, uint32_t uFlags)>;

namespace WindowPos {
constexpr int32_t HWND_TOPMOST = -1;
constexpr int32_t HWND_NOTOPMOST = -2;
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
}  // namespace WindowPos
