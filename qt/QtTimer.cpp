#include "qt/QtTimer.h"

QtTimer::QtTimer(const ControlLayout& layout, std::function<void()> tick)
    : interval_(layout.Interval) {
  timer_.setObjectName(QString::fromStdString(layout.Name));
  QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
  Enabled(layout.Enabled);
}

void QtTimer::Enabled(bool on) {
  enabled_ = on;
  // An interval of 0 keeps an enabled timer silent.
  if (on && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}
