// Wires the Windows platform and the Win32 forms run time together and starts the monitor.
#include <memory>
#include <string>

#include "app/ProgramArguments.h"
#include "monitor/Main.h"
#include "platform/NotifyIcon.h"
#include "runtime/RuntimeError.h"
#include "windows/forms/Win32FormsRuntime.h"
#include "windows/forms/Win32Message.h"
#include "windows/forms/Win32WindowPos.h"
#include "windows/system/WindowsAnsiCodePage.h"
#include "windows/system/WindowsIfTable.h"
#include "windows/system/WindowsOsServices.h"
#include "windows/system/WindowsRegistry.h"

namespace {

int RunMonitor() {
  Win32FormsRuntime forms;
  WindowsOsServices os;
  Main monitor(MainPlatform{
      .forms = forms,
      .getIfTable = WindowsGetIfTable,
      .readCounters = WindowsReadIfCounters,
      .shellNotifyIcon =
          [&forms](uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
            return forms.NotifyIcons().Notify(dwMessage, lpData);
          },
      .setWindowPos = Win32WindowPos::Function(),
      .registry = std::make_shared<WindowsRegistry>(),
      .os = os,
  });
  return monitor.Run();
}

}  // namespace

int main(int argc, char** argv) {
  InstallSystemAnsiCodePage();
  if (auto reply =
          ProgramArguments(ProgramArguments::kWindowsStore, ProgramArguments::Conventions::Windows)
              .Answer(argc, argv)) {
    Win32Message::Show(reply->text, reply->error);
    return reply->status;
  }
  // Every step of the monitor's own past its window's making runs with errors ignored: what
  // reaches this far is a window or an icon that Windows would not make, on a desktop gone.
  try {
    return RunMonitor();
  } catch (const RuntimeError& error) {
    Win32Message::Show("wirewatch: run-time error " + std::to_string(error.Number()) + ": " +
                           error.what() + ". Its window or its icon could not be made; " +
                           "the program ends.\n",
                       true);
    return 1;
  }
}
