#pragma once

#include <string>

// Watches the application object while it opens the display. Qt ends a program whose display
// cannot be opened with an abort and a hint to reinstall it, which points the user the wrong
// way: here that ends the program with status 1 and one line on stderr that names the display
// and why. Qt's other messages of that time are held and passed on once the display is open.
// One at a time, on the thread that makes the application object.
class DisplayOpening {
 public:
  DisplayOpening();
  ~DisplayOpening();
  DisplayOpening(const DisplayOpening&) = delete;
  DisplayOpening& operator=(const DisplayOpening&) = delete;

  // The display is open: Qt's messages go where they went before, the held ones first.
  void Opened();

  // What is said when no display could be opened, for the given environment and the first
  // complaint of Qt's platform plugins (empty when there was none).
  static std::string Failure(const char* display, const char* waylandDisplay,
                             const std::string& complaint);

 private:
  bool open_ = false;
};
