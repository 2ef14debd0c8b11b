// The form runtime's timer: it ticks every interval milliseconds while it is enabled; an
// interval of 0 means it never ticks, whatever the enabled flag says. Interval and enabled
// flag are kept apart, so either may be set first.
//
// Use: auto* t = new Timer(form); t->setInterval(100); connect(t, &Timer::tick, ...);
// t->setEnabled(true). Ticks arrive only while the program lets events run.
#pragma once

#include <QObject>
#include <QTimer>

namespace vix::forms {

class Timer : public QObject {
  Q_OBJECT

 public:
  explicit Timer(QObject* parent = nullptr);

  int interval() const { return interval_; }
  // 0 to 65535 milliseconds, as the runtime allows; error 380 outside. Setting it restarts
  // the count.
  void setInterval(int milliseconds);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on);
  // True while ticks will come.
  bool isRunning() const { return timer_.isActive(); }

 Q_SIGNALS:
  void tick();

 private:
  void rearm();

  QTimer timer_;
  int interval_ = 0;
  bool enabled_ = true;
};

}  // namespace vix::forms
