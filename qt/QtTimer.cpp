/*
 * Calls tick_ at a fixed interval; a release from Hold first waits out the rest of the current
 * period, so that ticks keep to the schedule that Enabled began.
 */
#include "qt/QtTimer.h"

QtTimer::QtTimer(const ControlLayout& layout, std::function<void()> tick)
    : tick_(std::move(tick)), interval_(layout.Interval) {
  timer_.setObjectName(QString::fromStdString(layout.Name));
  QObject::connect(&timer_, &QTimer::timeout, [this] { Timeout(); });
  Enabled(layout.Enabled);
}

// Enabling starts the schedule afresh. An interval of 0 keeps an enabled timer silent.
void QtTimer::Enabled(bool on) {
  enabled_ = on;
  schedule_.start();
  resuming_ = false;
  if (Runs())
    timer_.start(interval_);
  else
    timer_.stop();
}

void QtTimer::Hold(bool held) {
  if (held == held_) return;
  held_ = held;
  if (!Runs()) {
    timer_.stop();
    return;
  }
  resuming_ = true;
  timer_.start(static_cast<int>(UntilNextTick(schedule_.elapsed(), interval_)));
}

// Needs a nonzero interval: at 1000 ms, 2300 elapsed gives 700, and exactly 2000 gives a full
// 1000.
int64_t QtTimer::UntilNextTick(int64_t elapsed, int32_t interval) {
  return interval - elapsed % interval;
}

void QtTimer::Timeout() {
  if (resuming_) {
    resuming_ = false;
    timer_.start(interval_);
  }
  tick_();
}
