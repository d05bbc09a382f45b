#pragma once

class QWidget;

// Window-manager states that Qt does not set itself, sent over the X connection. On other
// platforms (Wayland, offscreen) the calls do nothing.
class X11WindowState {
 public:
  // Keeps the window out of the taskbar (_NET_WM_STATE_SKIP_TASKBAR): written into the window's
  // state while it is unmapped, where the window manager reads it when mapping, or asked of the
  // window manager while it is mapped.
  static void SkipTaskbar(QWidget& window);
  // Asks for a caption bar and a border and nothing else: no window menu, no buttons, no
  // resizing (the Motif hints, which Qt writes again whenever the window's flags change).
  static void CaptionOnly(QWidget& window);
};
