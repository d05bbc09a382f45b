/*
 * Turns picture bytes in memory into a Win32 icon, handed out as a 32-bit number.
 */
#include "win32/Win32Icons.h"

#include <windows.h>

#include "win32/Win32Handle.h"

namespace {

constexpr int kIconPixels = 32;
constexpr DWORD kIconFormat = 0x00030000;  // the format of icons since Windows 3.0

}  // namespace

int32_t Win32Icons::FromImage(const uint8_t* bytes, size_t size) {
  // A size above MAXDWORD would be cut short by the cast below.
  if (!bytes || size == 0 || size > MAXDWORD) return 0;
  HICON icon = CreateIconFromResourceEx(const_cast<PBYTE>(bytes), static_cast<DWORD>(size), TRUE,
                                        kIconFormat, kIconPixels, kIconPixels, LR_DEFAULTCOLOR);
  return HandleValue(icon);
}
