/*
 * Prepare sets environment variables that Qt reads while the application object is being built, so
 * it must run before the first Get.
 */
#include "support/QtTestApplication.h"

#include <errno.h>

#include <cstdlib>

namespace {

// QApplication keeps a reference to argc and reads argv later, so both have static storage.
int argc = 1;
char* argv[] = {program_invocation_short_name, nullptr};
bool prepared = false;

}  // namespace

bool QtTestApplication::Prepare(const char* platform) {
  if (platform != nullptr) setenv("QT_QPA_PLATFORM", platform, 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  prepared = true;
  return true;
}

QApplication& QtTestApplication::Get() {
  if (!prepared) Prepare(nullptr);
  static QApplication* app = new QApplication(argc, argv);  // lives as long as the process
  return *app;
}

int& QtTestApplication::Argc() {
  return argc;
}

char** QtTestApplication::Argv() {
  return argv;
}
