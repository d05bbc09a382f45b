#include "windows/forms/Win32Timer.h"

Win32Timer::Win32Timer(const ControlLayout& layout, HWND window, UINT_PTR id,
                       std::function<void()> tick)
    : window_(window), id_(id), tick_(std::move(tick)), interval_(layout.Interval) {
  Enabled(layout.Enabled);
}

Win32Timer::~Win32Timer() {
  KillTimer(window_, id_);
}

// Enabling starts the schedule afresh. An interval of 0 keeps an enabled timer silent.
void Win32Timer::Enabled(bool on) {
  enabled_ = on;
  schedule_ = std::chrono::steady_clock::now();
  resuming_ = false;
  if (Runs())
    Start(interval_);
  else
    KillTimer(window_, id_);
}

// Let go, the timer waits for the next tick of its own schedule, then ticks at its interval.
void Win32Timer::Hold(bool held) {
  if (held == held_) return;
  held_ = held;
  if (!Runs()) {
    KillTimer(window_, id_);
    return;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - schedule_)
                           .count();
  resuming_ = true;
  Start(interval_ - elapsed % interval_);
}

void Win32Timer::Start(int64_t milliseconds) {
  SetTimer(window_, id_, static_cast<UINT>(milliseconds), nullptr);
}

void Win32Timer::Tick() {
  if (!Runs()) {
    // A tick that was already queued when the timer stopped.
    return;
  }
  if (resuming_) {
    resuming_ = false;
    Start(interval_);
  }
  tick_();
}
