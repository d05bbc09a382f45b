#pragma once

#include <string>

// Words for the user from a program of the graphical subsystem, which has no console of its
// own: into the standard stream it was given (a pipe or a file), else into the console of the
// program that started it (a command prompt), else in a message box.
class Win32Message {
 public:
  // `error` picks standard error and an error box over standard output and an information box.
  static void Show(const std::string& text, bool error);
  // The text as a box shows it well: a box wraps lines at its own width, in a proportional font,
  // so the lines of a paragraph, written for a console of 80 columns, become one; a blank line
  // and an indented line (a list's) keep their breaks.
  static std::string BoxText(const std::string& text);
};
