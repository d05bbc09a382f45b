#include "qt/desktop/DisplayOpening.h"

#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <vector>

#include "linux/system/UserNotice.h"

namespace {

// A message and a copy of its context, which Qt's own points into its caller's frame.
struct Held {
  QtMsgType type;
  int line;
  QString text;
  QByteArray file, function, category;
};

QtMessageHandler previous = nullptr;
std::vector<Held> held;

bool Set(const char* value) {
  return value && *value;
}

// The platform plugins' own words on why they could not start, the first of them.
std::string Complaint() {
  for (const Held& message : held)
    if (message.category.startsWith("qt.qpa")) return message.text.trimmed().toStdString();
  return {};
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    UserNotice::Say(DisplayOpening::Failure(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                            Complaint()));
    // Inside the application object's constructor: nothing is left to tidy up that the system
    // does not take back.
    std::_Exit(1);
  }
  held.push_back({type, context.line, text, context.file, context.function, context.category});
}

}  // namespace

DisplayOpening::DisplayOpening() {
  previous = qInstallMessageHandler(Hold);
}

DisplayOpening::~DisplayOpening() {
  Opened();
}

void DisplayOpening::Opened() {
  if (open_) return;
  open_ = true;
  qInstallMessageHandler(previous);
  for (const Held& message : held) {
    QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                               message.category.constData());
    qt_message_output(message.type, context, message.text);
  }
  held.clear();
}

std::string DisplayOpening::Failure(const char* display, const char* waylandDisplay,
                                    const std::string& complaint) {
  std::string line = "cannot open display";
  if (Set(display)) line += std::string(" ") + display;
  if (Set(waylandDisplay)) line += std::string(Set(display) ? " or " : " ") + waylandDisplay;
  if (!Set(display) && !Set(waylandDisplay)) line += ": neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (!complaint.empty()) line += " (" + complaint + ")";
  return line;
}
