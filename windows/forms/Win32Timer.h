#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/Forms.h"
#include "windows/Win32.h"

// A timer control on a window's WM_TIMER. It runs from its creation while enabled with a
// positive interval, but its ticks are messages of the loop: none arrives before the loop runs.
class Win32Timer : public Timer {
 public:
  Win32Timer(const ControlLayout& layout, HWND window, UINT_PTR id, std::function<void()> tick);
  ~Win32Timer() override;
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

  bool Enabled() const override { return enabled_; }
  void Enabled(bool on) override;
  int32_t Interval() const override { return interval_; }
  void Hold(bool held) override;

  UINT_PTR Id() const { return id_; }
  // The window's WM_TIMER for this timer.
  void Tick();

 private:
  bool Runs() const { return enabled_ && interval_ > 0 && !held_; }
  void Start(int64_t milliseconds);

  HWND window_;
  UINT_PTR id_;
  std::function<void()> tick_;
  int32_t interval_;
  std::chrono::steady_clock::time_point schedule_;  // when the timer was enabled
  bool enabled_ = false;
  bool held_ = false;
  bool resuming_ = false;  // the timer waits for the first tick after a hold
};
