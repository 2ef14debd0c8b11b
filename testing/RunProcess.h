// Runs a program with an argument vector (no shell) and a changed environment, collects its
// standard output and error, and waits a bounded time: a child that hangs is killed.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"

namespace vix::testing {

struct ProcessResult {
  int status = -1;  // exit status, -1 when killed or not started
  std::string out;
  std::string err;
};

inline std::string vixregPath() {
  return std::string(VIX_BIN_DIR) + "/vixreg";
}

// Waits for the forked child `pid` at most `timeout`; kills it after that. Exit status, or -1.
inline int waitBounded(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    ::usleep(2000);
  }
}

inline ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env,
                                std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  ProcessResult result;
  ChildProcess::Options options;
  options.arguments = args;
  options.environment = env;
  options.input = ChildProcess::Stream::Null;
  options.output = ChildProcess::Stream::Pipe;
  options.errors = ChildProcess::Stream::Pipe;
  try {
    ChildProcess child(program, options);
    const bool ended = child.collect(timeout);
    result.out = child.output();
    result.err = child.errors();
    if (ended && !child.signalled()) result.status = child.exitCode();
  } catch (const std::runtime_error&) {
  }
  return result;
}

}  // namespace vix::testing
