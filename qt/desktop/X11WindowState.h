#pragma once

class QWidget;

// Window-manager states that Qt does not set itself, sent over the X connection. On other
// platforms (Wayland, offscreen) the calls do nothing.
class X11WindowState {
 public:
  // Keeps the window out of the taskbar and the pager (_NET_WM_STATE_SKIP_TASKBAR and
  // _SKIP_PAGER). A window manager drops the states of a window that it unmaps: each show asks
  // again.
  static void SkipTaskbarAndPager(QWidget& window);
  // Sets or clears the window manager's "above" state (_NET_WM_STATE_ABOVE) of the live window.
  // Qt's own stays-on-top flag would do the same, and then make a new native window at the next
  // show, which carries none of the states and hints given here. False where there is no X
  // connection.
  static bool Above(QWidget& window, bool on);
  // Makes the window a utility window (_NET_WM_WINDOW_TYPE_UTILITY) of its own, no one's
  // transient. Qt's tool windows are transient for the program's hidden leader window, and a
  // window manager takes them for dialogs of a window that is not there: KWin lets them be
  // minimised whatever their hints say, mutter refuses the leader as invalid. The window's Qt
  // type is an ordinary window's, for which Qt writes no transient; Qt writes the type only when
  // it makes the native window.
  static void Utility(QWidget& window);
  // Asks for a caption bar and a border and nothing else: no window menu, no buttons, no
  // closing or resizing by the frame (the Motif hints, which Qt writes when it makes the native
  // window and whenever its flags change).
  static void CaptionOnly(QWidget& window);
};
