/*
 * Starts a program with posix_spawn from an argument vector and an environment built from ours,
 * with the names in the options replaced or added. Each standard stream of the child is inherited,
 * set to /dev/null or piped; the parent's pipe ends stay in input_, output_fd_ and errors_fd_.
 * ended() checks with a waitpid that does not block and records the status, and reap, waitForEnd,
 * stop, kill and the destructor all build on it. line() and collect() read the piped output into
 * output_ and errors_.
 */
#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/os/SpawnSetup.h"
#include "platform/runtime/Pump.h"

extern char** environ;

namespace vix::testing {

namespace {

// Sets the descriptor to -1, so a second call for the same variable does nothing.
void closeFd(int& pFd) {
  if (pFd >= 0) ::close(pFd);
  pFd = -1;
}

// The file actions and attributes of one start (the product's own set-up), with the pipes and
// /dev/null put in place.
class SpawnSetup {
 public:
  SpawnSetup() = default;
  // Closes the child's ends in the parent once the spawn has copied them, or after a failure.
  ~SpawnSetup() {
    for (int& fd : childEnds) closeFd(fd);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Puts stream pTarget (0, 1, 2) of the child in place; the parent's end of a pipe, or -1.
  int stream(ChildProcess::Stream pHow, int pTarget) {
    // Standard input opens /dev/null for reading, output and errors open it for writing.
    if (pHow == ChildProcess::Stream::Null) {
      posix_spawn_file_actions_addopen(&spawn.actions, pTarget, "/dev/null",
                                       pTarget == 0 ? O_RDONLY : O_WRONLY, 0);
      return -1;
    }
    if (pHow == ChildProcess::Stream::Inherit) return -1;
    int ends[2];
    // O_CLOEXEC keeps the parent's end of the pipe out of the child; the dup2 onto the target
    // gives the child a copy without that flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    // The child reads standard input from the read end and writes output and errors to the write
    // end; the parent keeps the opposite end.
    const int childEnd = pTarget == 0 ? ends[0] : ends[1];
    childEnds.push_back(childEnd);
    posix_spawn_file_actions_adddup2(&spawn.actions, childEnd, pTarget);
    return pTarget == 0 ? ends[1] : ends[0];
  }

  os::SpawnSetup spawn;
  std::vector<int> childEnds;
};

}  // namespace

namespace {

ChildProcess::Options withArguments(const std::vector<std::string>& pArguments) {
  ChildProcess::Options options;
  options.arguments = pArguments;
  return options;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& pProgram, const std::vector<std::string>& pArguments)
    : ChildProcess(pProgram, withArguments(pArguments)) {}

// An inherited entry is dropped when its name (the text before '=') is set in the options, so each
// name appears once: with HOME=/a inherited and {HOME: /b} asked for, the child sees only HOME=/b.
ChildProcess::ChildProcess(const std::string& pProgram, const Options& pOptions) {
  std::vector<std::string> environment;
  if (!pOptions.ownEnvironmentOnly) {
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (!pOptions.environment.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
    }
  }
  for (const auto& [name, value] : pOptions.environment) environment.push_back(name + "=" + value);
  // The program path is also the child's argv[0].
  std::vector<std::string> arguments{pProgram};
  arguments.insert(arguments.end(), pOptions.arguments.begin(), pOptions.arguments.end());
  std::vector<char*> argv;
  std::vector<char*> envp;
  // The pointers stay valid because neither vector of strings changes after this.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  SpawnSetup setup;
  try {
    // When a later pipe fails, the parent ends already made are closed before the error goes on.
    input_ = setup.stream(pOptions.input, 0);
    output_fd_ = setup.stream(pOptions.output, 1);
    errors_fd_ = setup.stream(pOptions.errors, 2);
  } catch (...) {
    closeFd(input_);
    closeFd(output_fd_);
    closeFd(errors_fd_);
    throw;
  }
  // Each descriptor is copied above every target number first: a dup2 onto its own number
  // would leave its close-on-exec flag set, and one target may be another's source.
  for (const auto& [ours, theirs] : pOptions.descriptors) {
    const int copy = ::fcntl(ours, F_DUPFD_CLOEXEC, 64);
    if (copy < 0) {
      closeFd(input_);
      closeFd(output_fd_);
      closeFd(errors_fd_);
      throw std::runtime_error(std::string("descriptor for the child: ") + std::strerror(errno));
    }
    setup.childEnds.push_back(copy);  // closed here once the child has its own
    posix_spawn_file_actions_adddup2(&setup.spawn.actions, copy, theirs);
  }
  if (!pOptions.folder.empty())
    posix_spawn_file_actions_addchdir_np(&setup.spawn.actions, pOptions.folder.c_str());
  // posix_spawn returns the error number instead of setting errno, hence strerror(rc) below.
  const int rc = ::posix_spawn(&pid_, pProgram.c_str(), &setup.spawn.actions, &setup.spawn.attributes,
                               argv.data(), envp.data());
  if (rc != 0) {
    pid_ = -1;
    closeFd(input_);
    closeFd(output_fd_);
    closeFd(errors_fd_);
    throw std::runtime_error("cannot start " + pProgram + ": " + std::strerror(rc));
  }
}

// Closing input first lets a child that reads standard input see its end; then SIGTERM, up to
// kGrace (5 s) to end, and SIGKILL after that.
ChildProcess::~ChildProcess() {
  closeFd(input_);
  if (!ended()) {
    ::kill(pid_, SIGTERM);
    if (!reap(kGrace)) kill();
  }
  closeFd(output_fd_);
  closeFd(errors_fd_);
}

void ChildProcess::record(int pStatus) {
  ended_ = true;
  signalled_ = WIFSIGNALED(pStatus);
  // A plain exit(3) gives 3; death by SIGTERM (15) gives 143 with signalled_ set.
  exit_ = WIFEXITED(pStatus) ? WEXITSTATUS(pStatus) : 128 + WTERMSIG(pStatus);
}

bool ChildProcess::ended() {
  if (ended_) return true;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs.
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_ && (WIFEXITED(status) || WIFSIGNALED(status))) {
    record(status);
  } else if (r < 0 && errno == ECHILD) {
    ended_ = true;  // collected elsewhere: its code is gone
  }
  return ended_;
}

bool ChildProcess::waitForEnd(std::chrono::milliseconds pBound) {
  // waitFor runs this process's events between checks, unlike reap.
  return waitFor(pBound, [this] { return ended(); });
}

bool ChildProcess::reap(std::chrono::milliseconds pBound) {
  const auto end = std::chrono::steady_clock::now() + pBound;
  // Checks every 2 ms until the child has ended or the bound passes.
  while (!ended()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void ChildProcess::terminate() {
  if (!ended()) ::kill(pid_, SIGTERM);
}

int ChildProcess::stop(std::chrono::milliseconds pBound) {
  if (ended()) return exit_;
  terminate();
  if (waitForEnd(pBound)) return exit_;
  kill();
  // 124 is set only when the child did not end within the bound after SIGTERM.
  exit_ = 124;
  return exit_;
}

void ChildProcess::kill() {
  if (ended()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // A blocking wait, retried when a signal interrupts it; record is not called, so exit_ and
  // signalled_ keep their values.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  ended_ = true;
}

void ChildProcess::closeInput() {
  closeFd(input_);
}

std::string ChildProcess::line(std::chrono::milliseconds pBound) {
  const auto deadline = std::chrono::steady_clock::now() + pBound;
  for (;;) {
    // output_ may hold bytes beyond the newline; they stay for the next call. With "a\nb"
    // buffered, "a" is returned and "b" is kept.
    if (const size_t pos = output_.find('\n'); pos != std::string::npos) {
      std::string l = output_.substr(0, pos);
      output_.erase(0, pos + 1);
      return l;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || output_fd_ < 0) return {};
    pollfd p{output_fd_, POLLIN, 0};
    // Waits only for what is left of the bound; a timeout, an end of output or a failed read gives
    // "".
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char chunk[256];
    const ssize_t n = ::read(output_fd_, chunk, sizeof chunk);
    if (n <= 0) return {};
    output_.append(chunk, static_cast<size_t>(n));
  }
}

bool ChildProcess::collect(std::chrono::milliseconds pBound) {
  const auto end = std::chrono::steady_clock::now() + pBound;
  // A descriptor of -1 is ignored by poll, which is how a finished stream drops out.
  pollfd fds[2] = {{output_fd_, POLLIN, 0}, {errors_fd_, POLLIN, 0}};
  int open = (output_fd_ >= 0) + (errors_fd_ >= 0);
  while (open > 0 && std::chrono::steady_clock::now() < end) {
    // Polls in slices of 100 ms so the bound is checked even when nothing arrives.
    if (::poll(fds, 2, 100) <= 0) continue;
    for (pollfd& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
      if (n > 0) {
        (f.fd == output_fd_ ? output_ : errors_).append(buffer, static_cast<size_t>(n));
      } else {
        // A read of 0 (end of the stream) or an error marks this stream as done.
        f.fd = -1;
        --open;
      }
    }
  }
  closeFd(output_fd_);
  closeFd(errors_fd_);
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  // Waits at least 100 ms for the end even when reading used up the whole bound.
  if (reap(std::max(left, std::chrono::milliseconds(100)))) return true;
  kill();
  return false;
}

}  // namespace vix::testing
