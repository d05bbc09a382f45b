// Wires the Linux platform and the Qt forms run time together and starts the monitor.
#include "monitor/Main.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/ProgramArguments.h"
#include "linux/LinuxIfTable.h"
#include "linux/SqliteRegistry.h"
#include "linux/mirror/ProgramRegistry.h"
#include "linux/system/LinuxOsServices.h"
#include "linux/system/UserNotice.h"
#include "qt/desktop/DisplayOpening.h"
#include "qt/desktop/QtMessages.h"
#include "qt/desktop/SessionDisplay.h"
#include "qt/forms/QtFormsRuntime.h"
#include "runtime/RuntimeError.h"

namespace {

int RunMonitor(int argc, char** argv) {
  SessionDisplay::PreferX11WhereReachable();
  QtMessages::Install();
  DisplayOpening opening;
  QtFormsRuntime forms(argc, argv);
  opening.Opened();
  int status;
  {
    LinuxOsServices os;
    LinuxIfTable ifTable;
    Main monitor(MainPlatform{
        .forms = forms,
        .getIfTable = ifTable.Function(),
        .readCounters = ifTable.CountersFunction(),
        .shellNotifyIcon = forms.NotifyIconFunction(),
        .setWindowPos = forms.WindowPosFunction(),
        .registry = std::make_shared<ProgramRegistry>(SqliteRegistry::DefaultPath()),
        .os = os,
    });
    status = monitor.Run();
  }
  // The store is written and closed, the table's reader stopped: only Qt is left to end.
  forms.LeaveIfQtCannotEnd(status);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto reply = ProgramArguments(ProgramArguments::kLinuxStore).Answer(argc, argv)) {
    std::fputs(reply->text.c_str(), reply->error ? stderr : stdout);
    return reply->status;
  }
  // A run-time error that nothing traps ends the program in its own words, not in the C++
  // run time's.
  try {
    return RunMonitor(argc, argv);
  } catch (const RuntimeError& error) {
    UserNotice::Say("run-time error " + std::to_string(error.Number()) + ": " + error.what() +
                    "; the program ends");
    return 1;
  }
}
