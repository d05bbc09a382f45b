/*
 * Sets QT_QPA_PLATFORM to X11 first and Wayland second when it is unset or empty and both
 * WAYLAND_DISPLAY and DISPLAY have a value; in other cases the environment stays untouched.
 */
#include "qt/desktop/SessionDisplay.h"

#include <cstdlib>

namespace {

bool Set(const char* value) {
  return value && *value;
}

}  // namespace

const char* SessionDisplay::Platforms(const char* qpaPlatform, const char* waylandDisplay,
                                      const char* display) {
  if (Set(qpaPlatform) || !Set(waylandDisplay) || !Set(display)) return "";
  return "xcb;wayland";
}

void SessionDisplay::PreferX11WhereReachable() {
  const char* platforms = Platforms(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                    std::getenv("DISPLAY"));
  if (*platforms) setenv("QT_QPA_PLATFORM", platforms, 1);
}
