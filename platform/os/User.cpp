/*
 * Reports which user the process runs as from the kernel's effective and real ids, and reads that
 * user's name and home from the password database, giving null fields as empty strings.
 */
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

std::optional<PasswordEntry> passwordEntry(uid_t pUser) {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // Where sysconf gives no hint (-1 or 0), the buffer starts at 4096 bytes.
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(pUser, &entry, buffer.data(), buffer.size(), &found);
    // A directory service may hand back entries larger than the system's hint.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      // From 4096 the buffer doubles until it reaches 1 MiB; an ERANGE at that size falls through
      // and yields nullopt.
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !found) return std::nullopt;
    return PasswordEntry{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
  }
}

std::string passwordHome() {
  const std::optional<PasswordEntry> entry = passwordEntry(::geteuid());
  if (!entry || entry->home.empty() || entry->home[0] != '/') return {};
  return entry->home;
}

}  // namespace vix::os
