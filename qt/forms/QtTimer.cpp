/*
 * Runs a repeating timer whose ticks keep to the schedule begun when it was enabled, even across a
 * hold.
 */
#include "qt/forms/QtTimer.h"

#include <QTimerEvent>

QtTimer::QtTimer(const ControlLayout& layout, std::function<void()> tick)
    : tick_(std::move(tick)), interval_(layout.Interval) {
  setObjectName(QString::fromStdString(layout.Name));
  Enabled(layout.Enabled);
}

// Enabling starts the schedule afresh. An interval of 0 keeps an enabled timer silent.
void QtTimer::Enabled(bool on) {
  enabled_ = on;
  schedule_.start();
  resuming_ = false;
  if (Runs())
    Start(interval_);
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
  // The first wait after a hold is only the rest of the current interval; timerEvent then returns
  // to the full one.
  resuming_ = true;
  Start(UntilNextTick(schedule_.elapsed(), interval_));
}

int64_t QtTimer::UntilNextTick(int64_t elapsed, int32_t interval) {
  // For an interval of 1000, 2300 elapsed leaves 700, and exactly 2000 leaves a whole 1000. The
  // interval must not be 0, which Runs ensures for Hold.
  return interval - elapsed % interval;
}

void QtTimer::Start(int64_t milliseconds) {
  timer_.start(static_cast<int>(milliseconds), Qt::CoarseTimer, this);
}

void QtTimer::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) return;
  if (resuming_) {
    resuming_ = false;
    // Restarted before the tick, so that a handler that disables the timer has the last word.
    Start(interval_);
  }
  tick_();
}
