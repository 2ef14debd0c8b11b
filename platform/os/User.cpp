#include "platform/os/User.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vix::os {

uid_t userId() {
  return ::geteuid();
}

uid_t realUserId() {
  return ::getuid();
}

bool isSuperUser() {
  return ::geteuid() == 0;
}

std::string passwordHome() {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
  }
}

}  // namespace vix::os
