#pragma once

#include <QtGlobal>
#include <string>

// Qt's own messages on stderr in the program's words: every line that reaches the user begins
// with the program's name, as UserNotice's do, and those that tell of nothing wrong for this
// program are left out. Left out are Qt's note that XDG_RUNTIME_DIR is unset (Qt then keeps its
// own files in /tmp, and the program keeps none there through Qt), and two that the platforms
// without an XEmbed tray (offscreen, Wayland) give about features they lack and the program
// does not use: propagateSizeHints() and the signal systemTrayWindowChanged. A lost connection
// to the X server is said in the program's words; anything else is passed on after "Qt: ".
class QtMessages {
 public:
  // From here on, for the whole program.
  static void Install();
  // The line for one message of Qt's (several lines for a text of several), without the
  // program's name; empty when it is left out.
  static std::string Line(QtMsgType type, const std::string& text);
};
