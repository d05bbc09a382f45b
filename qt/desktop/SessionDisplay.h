#pragma once

// Which display server the program's windows go to. In a Wayland session that also offers an
// X server (XWayland), X11 comes first: a Wayland client can neither place its own window nor
// bring it to the front, while X11 clients may, on the compositors that honour it. Wayland
// stays the fallback, and QT_QPA_PLATFORM, when set, decides.
class SessionDisplay {
 public:
  // Before the application object exists.
  static void PreferX11WhereReachable();
  // The platform list for the given environment; empty to leave Qt's own choice.
  static const char* Platforms(const char* qpaPlatform, const char* waylandDisplay,
                               const char* display);
};
