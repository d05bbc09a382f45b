#include "windows/system/WindowsAnsiCodePage.h"

#include "runtime/AnsiCodePage.h"
#include "windows/system/Kernel32.h"

void InstallSystemAnsiCodePage() {
  AnsiCodePage::Install(Kernel32::AnsiToUtf32, Kernel32::Utf32ToAnsi);
}
