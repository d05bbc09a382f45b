/*
 * Passes Qt's messages on as the program's own notices: once Install has run, Handle has Line word
 * each message and says the result unless it is empty.
 */
#include "qt/desktop/QtMessages.h"

#include <QString>
#include <string_view>

#include "linux/system/UserNotice.h"

namespace {

constexpr std::string_view kLeftOut[] = {
    "QStandardPaths: XDG_RUNTIME_DIR not set",
    "This plugin does not support propagateSizeHints()",
    "QObject::connect: No such signal QPlatformNativeInterface::systemTrayWindowChanged",
};

constexpr std::string_view kX11Broke = "The X11 connection broke";

// compare cuts the range to the text's length, so a text shorter than the start is simply unequal.
bool StartsWith(const std::string& text, std::string_view start) {
  return text.compare(0, start.size(), start) == 0;
}

void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
  const std::string line = QtMessages::Line(type, text.toStdString());
  if (!line.empty()) UserNotice::Say(line);
}

}  // namespace

void QtMessages::Install() {
  qInstallMessageHandler(Handle);
}

std::string QtMessages::Line(QtMsgType type, const std::string& text) {
  // Only the beginning has to match, so whatever follows it is left out too.
  for (std::string_view leftOut : kLeftOut)
    if (StartsWith(text, leftOut)) return {};
  if (StartsWith(text, kX11Broke))
    return "the connection to the X server broke; the program ends (" + text + ")";
  return (type == QtFatalMsg ? "Qt, fatal: " : "Qt: ") + text;
}
