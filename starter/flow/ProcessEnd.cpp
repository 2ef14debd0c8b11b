#include "starter/flow/ProcessEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vix {

void leaveProcessMap() {
  const char* folder = std::getenv("VIX_STARTER_MAPS");
  if (!folder || !*folder) return;
  const int in = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  const std::string target = std::string(folder) + "/" + std::to_string(::getpid()) + ".maps";
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out >= 0) {
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
    }
    ::close(out);
  }
  ::close(in);
}

void endProcessNow() {
  endProcessWith(0);
}

void endProcessWith(int pExitCode) {
  leaveProcessMap();
  std::fflush(nullptr);
  // quick_exit, unlike _exit, first lets the window layer write the log lines that the windows
  // still open owe (it registers that with at_quick_exit once it shows one).
  std::quick_exit(pExitCode);
}

}  // namespace vix
