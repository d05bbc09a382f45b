// Wires the Windows platform and the Win32 forms run time together and starts the monitor.
#include <memory>

#include "monitor/Main.h"
#include "win32/Win32FormsRuntime.h"
#include "win32/Win32NotifyIcons.h"
#include "win32/Win32WindowPos.h"
#include "windows/WindowsAnsiCodePage.h"
#include "windows/WindowsIfTable.h"
#include "windows/WindowsOsServices.h"
#include "windows/WindowsRegistry.h"

int main() {
  InstallSystemAnsiCodePage();
  Win32FormsRuntime forms;
  Win32NotifyIcons icons;
  // The icon comes back with a notification area that Explorer starts again, or that comes
  // after the program; it goes with the program.
  forms.OnTaskbarCreated([&icons] { icons.AddAgain(); });
  forms.OnEnd([&icons] { icons.RemoveAll(); });
  WindowsOsServices os;
  Main monitor(MainPlatform{
      .forms = forms,
      .getIfTable = WindowsGetIfTable,
      .shellNotifyIcon = icons.Function(),
      .setWindowPos = Win32WindowPos::Function(),
      .registry = std::make_shared<WindowsRegistry>(),
      .os = os,
  });
  return monitor.Run();
}
