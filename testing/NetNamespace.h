// Runs a part of this test program (or benchmark) again inside a private network namespace
// (unshare --user --map-root-user --net), where the only network is the loopback one and every
// address of 127.0.0.0/24 is this machine's, so a /24 discovery scan never leaves it.
#pragma once

#include <net/if.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/ProgramPath.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/ChildProcess.h"

namespace vix::testing {

// Set in the environment of the run inside the namespace.
inline constexpr const char* kInsideNamespace = "VIX_CLIENT_IN_NETNS";

inline bool insideNamespace() {
  return std::getenv(kInsideNamespace) != nullptr;
}

// Switches the namespace's loopback interface on (a new namespace starts with it down).
inline bool loopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return up;
}

// This program again with pArguments inside a new namespace; its exit code, -1 when it could
// not be started and 124 when it ran longer than pBound (it is killed then).
inline int runInsideNamespace(const std::vector<Text>& pArguments,
                              std::chrono::seconds pBound = std::chrono::seconds(120)) {
  const std::string unshare = findOnSearchPath("unshare");
  if (unshare.empty()) return -1;
  const std::string self = os::programPath();
  if (self.empty()) return -1;
  std::vector<std::string> arguments{"--user", "--map-root-user", "--net", self};
  for (const Text& a : pArguments) arguments.push_back(toUtf8(a));
  ::setenv(kInsideNamespace, "1", 1);
  std::optional<ChildProcess> child;
  try {
    child.emplace(unshare, arguments);
  } catch (const std::runtime_error&) {
  }
  ::unsetenv(kInsideNamespace);
  if (!child) return -1;
  if (child->reap(pBound)) return child->exitCode();
  child->kill();
  return 124;
}

}  // namespace vix::testing
