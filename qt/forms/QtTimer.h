#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Forms.h"

// A timer control. It runs from its creation while enabled with a positive interval, but its
// ticks are events of the event loop: none is delivered before the loop runs.
class QtTimer : public QObject, public Timer {
 public:
  QtTimer(const ControlLayout& layout, std::function<void()> tick);

  bool Enabled() const override { return enabled_; }
  void Enabled(bool on) override;
  int32_t Interval() const override { return interval_; }
  void Hold(bool held) override;

  // Milliseconds from `elapsed` after a schedule's start to its next tick.
  static int64_t UntilNextTick(int64_t elapsed, int32_t interval);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  bool Runs() const { return enabled_ && interval_ > 0 && !held_; }
  void Start(int64_t milliseconds);

  // A bare timer event: a tick is the program's main work, and the signal of a QTimer adds a
  // good part to its cost when nothing else is in the caches.
  QBasicTimer timer_;
  QElapsedTimer schedule_;  // started when the timer is enabled
  std::function<void()> tick_;
  int32_t interval_;
  bool enabled_ = false;
  bool held_ = false;
  bool resuming_ = false;  // the timer waits for the first tick after a hold
};
