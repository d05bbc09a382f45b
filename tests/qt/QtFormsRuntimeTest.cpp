#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

#include "support/QtTestSupport.h"

namespace {

// The names that the lock, the desktop entry and the window manager go by are the program's,
// whatever the executable (here the test) is called.
TEST(QtFormsRuntimeTest, NamesTheApplicationAndGivesItsWindowsTheIcon) {
  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();
  EXPECT_EQ(QCoreApplication::applicationName(), "wirewatch");
  EXPECT_EQ(QCoreApplication::applicationVersion(), WIREWATCH_VERSION);
  EXPECT_EQ(QGuiApplication::desktopFileName(), "wirewatch");
  const QIcon icon = QApplication::windowIcon();
  EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(32, 32));
}

}  // namespace
