#pragma once

#include <cstdint>

// Shell_NotifyIconA for the 88-byte record of the icon's first version with 32-bit handles.
// On 32-bit Windows that is the native record and goes to the shell as it is; on 64-bit Windows
// the shell expects its own layout (64-bit handles), so the record is translated at the call.
class ShellNotify {
 public:
  // The shell's entry point, Shell_NotifyIconA(dwMessage, PNOTIFYICONDATAA).
  using NativeFn = int(__stdcall*)(unsigned long dwMessage, void* lpData);

  // Sends the record to `native`, the real shell when none is given. Returns its result.
  static int32_t Send(uint32_t dwMessage, const void* record88, NativeFn native = nullptr);
  // The size of the record the shell receives: 88 on 32-bit Windows.
  static uint32_t NativeSize();
};
