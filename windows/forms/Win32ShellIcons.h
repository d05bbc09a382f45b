#pragma once

#include <cstdint>
#include <memory>

#include "windows/forms/ShellNotify.h"

// The program's notification icons as the run time keeps them: Shell_NotifyIconA on the
// program's record, the icons added again when a notification area comes and removed when the
// program ends. Neither <windows.h> nor the platform's record is named here, since they clash:
// the run time's sources include the one and the icons' sources the other.
class Win32ShellIcons {
 public:
  virtual ~Win32ShellIcons() = default;
  // Shell_NotifyIconA(dwMessage, lpData), lpData the platform's NOTIFYICONDATA.
  virtual int32_t Notify(uint32_t dwMessage, const void* lpData) = 0;
  virtual void AddAgain() = 0;
  virtual void RemoveAll() = 0;

  // Win32NotifyIcons over `shell`, the real shell when none is given.
  static std::unique_ptr<Win32ShellIcons> Make(ShellNotify::NativeFn shell = nullptr);
};
