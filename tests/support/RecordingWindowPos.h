/*
 * Hands out a callable that puts a line in the caller's log and the full arguments in its own
 * list.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/WindowPos.h"

// SetWindowPos for tests: records every call and logs the stacking change it asks for.
class RecordingWindowPos {
 public:
  struct Call {
    int32_t hWnd, insertAfter, x, y, cx, cy;
    uint32_t flags;
  };

  explicit RecordingWindowPos(std::vector<std::string>& log) : log_(log) {}

  // The callable captures `this`, so this object and the log it refers to must outlive it.
  SetWindowPosFn Fn() {
    return [this](int32_t hWnd, int32_t after, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t flags) {
      log_.push_back(after == WindowPos::HWND_TOPMOST     ? "TopMost on"
                     : after == WindowPos::HWND_NOTOPMOST ? "TopMost off"
                                                          : "SetWindowPos");
      calls.push_back({hWnd, after, x, y, cx, cy, flags});
      // Nonzero is SetWindowPos's success value; no call is made to fail.
      return 1;
    };
  }

  std::vector<Call> calls;

 private:
  std::vector<std::string>& log_;
};
