/*
 * Writes one prefixed line to stderr and flushes it immediately.
 */
#include "linux/system/UserNotice.h"

#include <cstdio>

void UserNotice::Say(const std::string& text) {
  std::fprintf(stderr, "wirewatch: %s\n", text.c_str());
  std::fflush(stderr);
}
