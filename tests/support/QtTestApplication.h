#pragma once

#include <QApplication>

// The one application object of a test process, made on first use, and the argument list that
// run times over it are given. Its name is the test program's own, so that suites running side
// by side keep apart what they name after it (the single-instance lock).
class QtTestApplication {
 public:
  // Sets the process up for Qt, before any Qt object exists: no session bus, and the platform
  // plugin `platform` unless it is null (then Qt chooses: xcb where $DISPLAY is set).
  static bool Prepare(const char* platform);
  // The application object; without a Prepare before, Qt chooses the platform.
  static QApplication& Get();
  static int& Argc();
  static char** Argv();
};
