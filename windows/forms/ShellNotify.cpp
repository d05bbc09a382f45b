/*
 * Passes an icon record to the shell, or to a given function of the same signature. A 32-bit build
 * hands on the caller's bytes, while a 64-bit build picks the fields out by offset and fills a
 * native structure that lives only for the call.
 */
#include "windows/forms/ShellNotify.h"

// clang-format off
#include "windows/Win32.h"
#include <shellapi.h>  // after it
// clang-format on

#include <cstring>

#include "windows/forms/Win32Handle.h"

namespace {

// Offsets of the 88-byte record.
constexpr size_t kHWnd = 4, kUID = 8, kFlags = 12, kMessage = 16, kIcon = 20, kTip = 24;
// The tip is the last field: 24 + 64 makes the 88 bytes.
constexpr size_t kTipSize = 64;

template <class T>
T Field(const void* record, size_t offset) {
  // Copied bytewise because the record is untyped memory and need not be aligned for T.
  T value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
  return value;
}

int __stdcall RealShell(unsigned long dwMessage, void* lpData) {
  return Shell_NotifyIconA(dwMessage, static_cast<PNOTIFYICONDATAA>(lpData));
}

}  // namespace

uint32_t ShellNotify::NativeSize() {
  return NOTIFYICONDATAA_V1_SIZE;
}

int32_t ShellNotify::Send(uint32_t dwMessage, const void* record88, NativeFn native) {
  if (!native) native = RealShell;
  if (!record88) return native(dwMessage, nullptr);
  if constexpr (sizeof(void*) == 4) {
    // The record is the native one; the shell only reads it.
    return native(dwMessage, const_cast<void*>(record88));
  } else {
    NOTIFYICONDATAA data{};
    // This size tells the shell to expect the first version's short tip and none of the later
    // fields.
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = static_cast<HWND>(NativeHandle(Field<int32_t>(record88, kHWnd)));
    data.uID = Field<uint32_t>(record88, kUID);
    data.uFlags = Field<uint32_t>(record88, kFlags);
    data.uCallbackMessage = Field<uint32_t>(record88, kMessage);
    data.hIcon = static_cast<HICON>(NativeHandle(Field<int32_t>(record88, kIcon)));
    std::memcpy(data.szTip, static_cast<const char*>(record88) + kTip, kTipSize);
    return native(dwMessage, &data);
  }
}
