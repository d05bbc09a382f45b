#pragma once

#include <string>

// A line for the user on standard error, which a desktop session keeps in its journal: what
// went wrong where the program cannot show it, and what it does about it. Prefixed with the
// program's name, as command-line programs do: each line of a text of several.
class UserNotice {
 public:
  static void Say(const std::string& text);
};
