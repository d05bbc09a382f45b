#pragma once

#include <QTimer>
#include <functional>
#include <string>

#include "platform/Forms.h"

// A timer control. It runs from its creation while enabled with a positive interval, but its
// ticks are events of the event loop: none is delivered before the loop runs.
class QtTimer : public Timer {
 public:
  QtTimer(const ControlLayout& layout, std::function<void()> tick);

  bool Enabled() const override { return enabled_; }
  void Enabled(bool on) override;
  int32_t Interval() const override { return interval_; }

 private:
  QTimer timer_;
  int32_t interval_;
  bool enabled_ = false;
};
