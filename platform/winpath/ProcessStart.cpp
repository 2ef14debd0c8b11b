#include "platform/winpath/ProcessStart.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/NativePath.h"
#include "platform/os/SafeFile.h"
#include "platform/winpath/WinPath.h"

extern char** environ;

namespace vix {

namespace {

constexpr char kSource[] = "PROCESS";
constexpr int kRoundMs = 10;

enum class Candidate { missing, program, notExecutable };

Candidate probe(const std::string& native) {
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return Candidate::missing;
  if (!S_ISREG(st.st_mode) || ::access(native.c_str(), X_OK) != 0) return Candidate::notExecutable;
  return Candidate::program;
}

bool hasExtension(TextView name) {
  const size_t dot = name.rfind(u'.');
  return dot != TextView::npos && name.find_first_of(u"\\/", dot) == TextView::npos;
}

std::string ownFolder() {
  std::string exe(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return {};
  exe.resize(static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

// One place to look: its native path is made only when it is tried, because finding a name
// without regard to case costs a folder listing.
struct Step {
  std::function<std::string()> path;
  bool quiet;  // a path that cannot be made just offers nothing
};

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

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

}  // namespace

std::string findProgram(TextView pProgram) {
  if (pProgram.empty()) raise(err::kInvalidCall, kSource, "No program named");
  std::vector<Text> names{Text(pProgram)};
  if (!hasExtension(pProgram)) names.push_back(Text(pProgram) + u".exe");
  std::vector<Step> steps;
  if (pProgram.find_first_of(u"\\/:") != TextView::npos) {
    for (const Text& n : names) steps.push_back({[n] { return winpath::toNative(n); }, false});
  } else {
    std::vector<std::pair<std::string, bool>> folders;  // native folder with "/", without regard to case
    if (std::string own = ownFolder(); !own.empty()) folders.emplace_back(std::move(own), true);
    try {
      folders.emplace_back(winpath::currentNativeFolder() + "/", true);
    } catch (const VixError&) {
      // A removed current folder holds no program.
    }
    if (const char* path = std::getenv("PATH")) {
      for (std::string_view entry : winpath::splitNames(path, ':')) {
        if (entry.front() == '/') folders.emplace_back(std::string(entry) + "/", false);
      }
    }
    for (const auto& entry : folders) {
      // Copied out of the pair: a lambda may not capture a structured binding before C++20.
      const std::string folder = entry.first;
      const bool noCase = entry.second;
      for (const Text& n : names) {
        if (noCase) {
          steps.push_back({[folder, n] { return winpath::toNative(winpath::toWindows(folder) + n); }, true});
        } else {
          steps.push_back({[folder, n] { return folder + toUtf8(n); }, true});
        }
      }
    }
  }
  for (const Step& step : steps) {
    std::string c;
    try {
      c = step.path();
    } catch (const VixError&) {
      if (!step.quiet) throw;
      continue;
    }
    switch (probe(c)) {
      case Candidate::program:
        return c;
      case Candidate::notExecutable:
        raise(err::kPermissionDenied, kSource, "Not an executable program: " + c);
      case Candidate::missing:
        break;
    }
  }
  raise(err::kFileNotFound, kSource, "Program not found: " + toUtf8(pProgram));
}

std::string findOnSearchPath(const std::string& pName) {
  const char* path = std::getenv("PATH");
  if (!path || pName.empty() || pName.find('/') != std::string::npos) return {};
  for (std::string_view entry : winpath::splitNames(path, ':')) {
    if (entry.front() != '/') continue;
    const std::string candidate = std::string(entry) + "/" + pName;
    if (probe(candidate) == Candidate::program) return candidate;
  }
  return {};
}

pid_t startProgram(const std::string& pNativeProgram, const std::vector<Text>& pArguments,
                   const std::string& pWorkingFolder) {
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
    posix_spawn_file_actions_addchdir_np(&setup.actions_, pWorkingFolder.c_str());
  }
  pid_t pid = 0;
  const int rc =
      ::posix_spawn(&pid, pNativeProgram.c_str(), &setup.actions_, &setup.attr_, argv.data(), environ);
  if (rc != 0) raiseStartError(rc, pNativeProgram);
  return pid;
}

pid_t startCommandLine(TextView pCommandLine, const std::string& pWorkingFolder) {
  std::vector<Text> parts = splitCommandLine(pCommandLine);
  if (parts.empty()) raise(err::kInvalidCall, kSource, "Empty command line");
  const std::string program = findProgram(parts.front());
  parts.erase(parts.begin());
  return startProgram(program, parts, pWorkingFolder);
}

int waitForExit(pid_t pPid) {
  // The pidfd turns the sleep between rounds into a wait that ends when the child does.
  winpath::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pPid, 0)));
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

}  // namespace vix
