/*
 * Prints a notice to stderr: prefixes the lines first, writes them in one call, flushes.
 */
#include "linux/system/UserNotice.h"

#include <cstdio>

void UserNotice::Say(const std::string& text) {
  std::string lines = "wirewatch: ";
  for (const char c : text) lines += c == '\n' ? std::string("\nwirewatch: ") : std::string(1, c);
  std::fprintf(stderr, "%s\n", lines.c_str());
  std::fflush(stderr);
}
