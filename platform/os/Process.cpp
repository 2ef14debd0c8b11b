#include "platform/os/Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/os/SafeFile.h"
#include "platform/os/SpawnSetup.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"

extern char** environ;

namespace vix::os {

namespace {

constexpr char kSource[] = "PROCESS";
constexpr int kRoundMs = 10;

[[noreturn]] void raiseStartError(int errnum, const std::string& what) {
  switch (errnum) {
    case ENOENT:
      raise(err::kFileNotFound, kSource, "File not found: " + what);
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR:
    case ETXTBSY:
    case ELIBBAD:
      raise(err::kPermissionDenied, kSource, "Cannot execute " + what + ": " + std::strerror(errnum));
    case ENOMEM:
      raise(err::kOutOfMemory, kSource, "Out of memory starting " + what);
    default:
      raise(err::kInvalidCall, kSource, "Cannot start " + what + ": " + std::strerror(errnum));
  }
}

// A child handed to the reaper: its pidfd, watched by the event pump, wakes the program as
// soon as the child ends; without a pidfd it is collected at the next start or wait.
struct Released {
  pid_t pid;
  int pidfd;  // -1: none
  bool collected = false;
};

std::vector<Released>& released() {
  static std::vector<Released> children;
  return children;
}

// Collects one released child if it has ended; true once it is gone.
bool collect(Released& child) {
  if (child.collected) return true;
  int status = 0;
  const pid_t r = ::waitpid(child.pid, &status, WNOHANG);
  child.collected = r == child.pid || (r < 0 && errno == ECHILD);
  return child.collected;
}

// The pump's watch of a released child's pidfd has fired: the child has ended.
void childEnded(int pPidfd) {
  std::vector<Released>& children = released();
  const auto it =
      std::find_if(children.begin(), children.end(), [&](const Released& c) { return c.pidfd == pPidfd; });
  if (it == children.end()) return;
  if (!collect(*it)) {
    // Readable but not yet collectable cannot last; look again at the next round.
    watchReadable(pPidfd, [pPidfd] { childEnded(pPidfd); });
    return;
  }
  ::close(it->pidfd);
  children.erase(it);
}

}  // namespace

pid_t startProgram(const std::string& pNativeProgram, const std::vector<Text>& pArguments,
                   const std::string& pWorkingFolder, int pStandardError) {
  reapReleasedChildren();
  std::vector<std::string> args{pNativeProgram};
  for (const Text& a : pArguments) {
    if (a.find(u'\0') != Text::npos) raise(err::kInvalidCall, kSource, "Argument with a NUL character");
    args.push_back(toUtf8(a));
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (!pWorkingFolder.empty()) {
    struct stat st {};
    if (::stat(pWorkingFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      raise(err::kPathNotFound, kSource, "Working folder not found: " + pWorkingFolder);
    }
    posix_spawn_file_actions_addchdir_np(&setup.actions, pWorkingFolder.c_str());
  }
  if (pStandardError >= 0) posix_spawn_file_actions_adddup2(&setup.actions, pStandardError, STDERR_FILENO);
  pid_t pid = 0;
  const int rc =
      ::posix_spawn(&pid, pNativeProgram.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (rc != 0) raiseStartError(rc, pNativeProgram);
  return pid;
}

CaughtOutput::CaughtOutput() : fd_(::memfd_create("vix-child-errors", MFD_CLOEXEC)) {}

CaughtOutput::~CaughtOutput() {
  if (fd_ >= 0) ::close(fd_);
}

std::string CaughtOutput::take(size_t pMax) {
  if (fd_ < 0) return {};
  std::string kept;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    at += got;
    if (kept.size() < pMax) kept.append(buffer, std::min(static_cast<size_t>(got), pMax - kept.size()));
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(STDERR_FILENO, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += put;
    }
  }
  // The children share the file's offset: the next one writes from the start again. A file
  // that cannot be emptied gives these bytes again with the next child's.
  (void)(::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0);
  return kept;
}

int waitForExit(pid_t pPid) {
  // The pidfd turns the sleep between rounds into a wait that ends when the child does.
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pPid, 0)));
  for (;;) {
    pumpEvents();
    reapReleasedChildren();
    int status = 0;
    const pid_t r = ::waitpid(pPid, &status, WNOHANG);
    if (r == pPid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      continue;  // stopped or continued: still running
    }
    if (r < 0 && errno != EINTR) return 0;  // collected elsewhere: its code is gone
    if (pidfd) {
      pollfd p{pidfd.get(), POLLIN, 0};
      ::poll(&p, 1, kRoundMs);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kRoundMs));
    }
  }
}

void releaseChild(pid_t pPid) {
  if (pPid <= 0) return;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pPid, 0));
  released().push_back({pPid, pidfd});
  if (pidfd >= 0) watchReadable(pidfd, [pidfd] { childEnded(pidfd); });
  reapReleasedChildren();
}

void reapReleasedChildren() {
  // A child with a pidfd stays listed until its watch has fired, which closes the descriptor.
  std::erase_if(released(), [](Released& child) { return collect(child) && child.pidfd < 0; });
}

}  // namespace vix::os
