/*
 * Queries and acts on the calling process through Linux interfaces: its pid, the AT_SECURE
 * auxiliary-vector entry, chdir, and a byte copy of /proc/self/maps.
 */
#include "platform/os/OwnProcess.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>

namespace vix::os {

int processId() {
  return static_cast<int>(::getpid());
}

bool secureExecution() {
  // getauxval returns 0 for an absent entry, which reads as not secure.
  return ::getauxval(AT_SECURE) != 0;
}

bool changeWorkingFolder(const std::string& pNative) {
  return ::chdir(pNative.c_str()) == 0;
}

void copyMemoryMap(const std::string& pNativeTarget) {
  const int in = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  // O_TRUNC empties an existing target; the mode 0600 applies only when the file is created.
  const int out = ::open(pNativeTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out >= 0) {
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // A short write stops the copy and leaves a truncated map behind.
      if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
    }
    ::close(out);
  }
  ::close(in);
}

}  // namespace vix::os
