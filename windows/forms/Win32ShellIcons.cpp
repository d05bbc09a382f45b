#include "windows/forms/Win32ShellIcons.h"

#include "windows/forms/Win32NotifyIcons.h"

std::unique_ptr<Win32ShellIcons> Win32ShellIcons::Make(ShellNotify::NativeFn shell) {
  return std::make_unique<Win32NotifyIcons>(shell);
}
