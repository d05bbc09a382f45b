// Wires the Linux platform and the Qt forms run time together and starts the monitor.
#include "monitor/Main.h"

#include <memory>

#include "linux/LinuxIfTable.h"
#include "linux/LinuxOsServices.h"
#include "linux/ProgramRegistry.h"
#include "linux/SqliteRegistry.h"
#include "qt/QtFormsRuntime.h"
#include "qt/SessionDisplay.h"

int main(int argc, char** argv) {
  SessionDisplay::PreferX11WhereReachable();
  QtFormsRuntime forms(argc, argv);
  LinuxOsServices os;
  LinuxIfTable ifTable;
  Main monitor(MainPlatform{
      .forms = forms,
      .getIfTable = ifTable.Function(),
      .shellNotifyIcon = forms.NotifyIconFunction(),
      .setWindowPos = forms.WindowPosFunction(),
      .registry = std::make_shared<ProgramRegistry>(SqliteRegistry::DefaultPath()),
      .os = os,
  });
  return monitor.Run();
}
