/*
 * Carries SIGTERM from signal context to the event loop: the handler writes a byte to a
 * non-blocking pipe that a QSocketNotifier watches, and the loop then runs the callback. The pipe
 * and the earlier disposition are process globals, hence the refusal of a second watch. The
 * constructor unblocks only after handler and notifier stand, so a held signal lands in a ready
 * pipe.
 */
#include "platform/os/TermWatch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime/Error.h"

namespace vix::os {

namespace {

int gPipe[2] = {-1, -1};
struct sigaction gPrevious {};
bool gHeld = false;

void setTermBlocked(bool pBlocked) {
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(pBlocked ? SIG_BLOCK : SIG_UNBLOCK, &term, nullptr);
}

// Async-signal-safe calls only: errno is restored for the interrupted code, and a full pipe just
// loses a byte the loop already wakes on.
void hOnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void holdTermUntilWatched() {
  gHeld = true;
  setTermBlocked(true);
}

TermWatch::TermWatch(std::function<void()> pOnTerm) : onTerm_(std::move(pOnTerm)) {
  if (gPipe[0] >= 0) raise(err::kInvalidCall, "TERMWATCH", "A SIGTERM watch is already installed");
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    raise(err::kInvalidCall, "TERMWATCH", "No pipe for SIGTERM");
  struct sigaction action {};
  action.sa_handler = hOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &gPrevious);
  notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TermWatch::hWake);
  // A signal held back since the start is delivered here, into the pipe.
  setTermBlocked(false);
}

TermWatch::~TermWatch() {
  if (gHeld) setTermBlocked(true);
  ::sigaction(SIGTERM, &gPrevious, nullptr);
  notifier_.reset();
  ::close(gPipe[0]);
  ::close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

void TermWatch::hWake() {
  char bytes[16];
  bool woken = false;
  while (::read(gPipe[0], bytes, sizeof bytes) > 0) woken = true;
  // Every pending byte is read first, so several signals before one wake give a single call.
  if (woken && onTerm_) onTerm_();
}

}  // namespace vix::os
