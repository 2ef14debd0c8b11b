// SIGTERM as an event of the program's thread: the signal only wakes the event loop, which
// then calls the handler, so the program ends through its ordinary closing steps.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace vix::os {

class TermWatch : public QObject {
  Q_OBJECT

 public:
  // One watch per process at a time; the handler runs once per signal that arrives.
  explicit TermWatch(std::function<void()> pOnTerm);
  ~TermWatch() override;

 private:
  void hWake();

  std::function<void()> onTerm_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vix::os
