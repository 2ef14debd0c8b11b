// Runs a piece of a test as another account: a forked child that drops to the given ids (no
// supplementary groups) and hands one text back through a pipe. Needs root; the callers skip
// with a reason otherwise. The ids need no entry in the password database.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vix::testing {

// Two ids that no account of the machine is expected to use: "user A" plants, "user B" runs.
constexpr uid_t kUserA = 60401;
constexpr uid_t kUserB = 60402;

inline bool canSwitchUsers() {
  return ::geteuid() == 0;
}

// The text pWork returns in a child running as pUser (its group too), or empty when the
// child failed, died or overstayed pBound (it is killed then).
inline std::optional<std::string> runAsUser(uid_t pUser, const std::function<std::string()>& pWork,
                                            std::chrono::milliseconds pBound = std::chrono::seconds(30)) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(pUser, pUser, pUser) != 0 ||
        ::setresuid(pUser, pUser, pUser) != 0)
      ::_exit(3);
    const std::string text = pWork();
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t wrote = ::write(pipeEnds[1], text.data() + done, text.size() - done);
      if (wrote <= 0) ::_exit(4);
      done += static_cast<size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string text;
  const auto end = std::chrono::steady_clock::now() + pBound;
  int status = 0;
  bool ended = false;
  char buffer[4096];
  // The pipe is read as the child writes, so that a long text never blocks it.
  ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  while (std::chrono::steady_clock::now() < end) {
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::close(pipeEnds[0]);
    return std::nullopt;
  }
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  ::close(pipeEnds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace vix::testing
