#pragma once

#include <string>

// Words for the user from a program of the graphical subsystem, which has no console of its
// own: into the standard stream it was given (a pipe or a file), else into the console of the
// program that started it (a command prompt), else in a message box.
class Win32Message {
 public:
  // `error` picks standard error and an error box over standard output and an information box.
  static void Show(const std::string& text, bool error);
};
