/*
 * Wraps a precise QTimer whose timeout is passed on as tick. Each setter stores its value and
 * calls rearm, which stops the timer and restarts it only when the timer is enabled and the
 * interval is positive.
 */
#include "platform/forms/Timer.h"

#include "platform/runtime/Error.h"

namespace vix::forms {

Timer::Timer(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Q_EMIT tick(); });
}

void Timer::setInterval(int milliseconds) {
  if (milliseconds < 0 || milliseconds > 65535) raise(err::kInvalidPropertyValue);
  interval_ = milliseconds;
  rearm();
}

void Timer::setEnabled(bool on) {
  enabled_ = on;
  rearm();
}

void Timer::rearm() {
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}

}  // namespace vix::forms
