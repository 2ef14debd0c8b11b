// A writer killed in the middle of a file: the work runs in a child process whose files may not
// grow past a limit (RLIMIT_FSIZE); the write that passes it stops the child, and the test sees
// what stands on the disk at that moment, then kills the child with SIGKILL, so that no code of
// the writer runs after the cut. Every wait is bounded.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace vix::testing {

namespace detail {
inline void stopAtFileLimit(int) {
  ::raise(SIGSTOP);
}
}  // namespace detail

// Runs pWrite in a child that stops at its first write past pLimit bytes of any file, calls
// pWhileStopped (the child still holds what it holds) and kills it. True when the child was caught
// that way; false when it ended on its own or did not stop within the bound (it is killed then).
inline bool killMidFile(const std::function<void()>& pWrite, rlim_t pLimit,
                        const std::function<void()>& pWhileStopped = {},
                        std::chrono::seconds pBound = std::chrono::seconds(60)) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    struct sigaction action {};
    action.sa_handler = &detail::stopAtFileLimit;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
    const struct rlimit limit { pLimit, pLimit };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      pWrite();
    } catch (...) {
    }
    ::_exit(0);
  }
  const auto end = std::chrono::steady_clock::now() + pBound;
  int status = 0;
  bool stopped = false;
  for (;;) {
    const pid_t got = ::waitpid(child, &status, WNOHANG | WUNTRACED);
    if (got == child && WIFSTOPPED(status)) {
      stopped = true;
      break;
    }
    if (got == child) return false;  // it ended without passing the limit
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (stopped && pWhileStopped) pWhileStopped();
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return stopped;
}

}  // namespace vix::testing
