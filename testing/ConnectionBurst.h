// A burst of connections to a port of 127.0.0.1, opened at once and dropped without a request,
// and the resident size (VmRSS) of the process that serves them, for the tests of what such a
// burst leaves behind.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime/Pump.h"

namespace vix::testing {

// The resident size in kilobytes of the process pPid (0: this one); 0 when it cannot be read.
inline long residentKilobytes(pid_t pPid = 0) {
  std::ifstream status(pPid == 0 ? std::string("/proc/self/status")
                                 : "/proc/" + std::to_string(pPid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return 0;
}

// Makes room for at least pCount open descriptors of this process; false when the system's
// limit does not allow it.
inline bool allowDescriptors(rlim_t pCount) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  if (files.rlim_cur >= pCount) return true;
  if (files.rlim_max < pCount) return false;
  files.rlim_cur = pCount;
  return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
}

// pCount connections to the port, all open at the end. A connection the kernel cannot queue
// at once is waited for (the events run meanwhile), so a server of this process takes them in
// rounds as large as its queue, as it would from other processes. Fewer than pCount when one
// could not be made within pBound.
inline std::vector<int> openConnections(uint16_t pPort, size_t pCount,
                                        std::chrono::milliseconds pBound = std::chrono::seconds(30)) {
  std::vector<int> open;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(pPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (open.size() < pCount) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) break;
    open.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
    const bool made = errno == EINPROGRESS && waitFor(
                                                  pBound,
                                                  [fd] {
                                                    pollfd p{fd, POLLOUT, 0};
                                                    return ::poll(&p, 1, 0) == 1;
                                                  },
                                                  std::chrono::milliseconds(1));
    if (!made) break;
  }
  return open;
}

inline void dropConnections(std::vector<int>& prOpen) {
  for (const int fd : prOpen) ::close(fd);
  prOpen.clear();
}

}  // namespace vix::testing
