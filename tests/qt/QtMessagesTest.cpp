#include <gtest/gtest.h>

#include <string>

#include "qt/desktop/QtMessages.h"

namespace {

// Qt's lines as the program passes them on: left out where they tell of nothing wrong for it,
// in its own words where the display went, else marked as Qt's.
TEST(QtMessagesTest, QtsLinesAreLeftOutRewordedOrMarkedAsQts) {
  struct Case {
    QtMsgType type;
    std::string text;
    std::string line;
  };
  const Case cases[] = {
      {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'",
       ""},
      {QtWarningMsg, "This plugin does not support propagateSizeHints()", ""},
      {QtWarningMsg,
       "QObject::connect: No such signal "
       "QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)",
       ""},
      {QtWarningMsg, "The X11 connection broke (error 1). Did the X11 server die?",
       "the connection to the X server broke; the program ends (The X11 connection broke (error "
       "1). Did the X11 server die?)"},
      {QtWarningMsg, "QStandardPaths: wrong permissions on runtime directory /run/x",
       "Qt: QStandardPaths: wrong permissions on runtime directory /run/x"},
      {QtCriticalMsg, "two\nlines", "Qt: two\nlines"},
      {QtFatalMsg, "the end", "Qt, fatal: the end"},
  };
  for (const Case& c : cases) EXPECT_EQ(QtMessages::Line(c.type, c.text), c.line) << c.text;
}

}  // namespace
