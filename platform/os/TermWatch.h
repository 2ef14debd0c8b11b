// SIGTERM as an event of the program's thread: the signal only wakes the event loop, which
// then calls the handler, so the program ends through its ordinary closing steps. A program
// holds the signal back from its first line until its watch stands, so that a SIGTERM during
// its start ends it in the same way.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace vix::os {

// Blocks SIGTERM until a TermWatch stands; a signal that comes meanwhile waits for it. Called
// first in main(), before anything starts a thread: threads inherit the blocked signal and
// never take it, and programs started later get every signal unblocked (SpawnSetup).
void holdTermUntilWatched();

class TermWatch : public QObject {
  Q_OBJECT

 public:
  // One watch per process at a time; the handler runs once per signal that arrives. A signal
  // held back until now is taken at once. After a held start, the signal is held again when
  // the watch goes: the program is ending then anyway.
  explicit TermWatch(std::function<void()> pOnTerm);
  ~TermWatch() override;

 private:
  void hWake();

  std::function<void()> onTerm_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vix::os
