/*
 * Asks the system for the user's name, the host name, the kernel release and the total memory; a
 * failed call gives empty, nullopt or 0.
 */
#include "platform/os/SystemInfo.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/os/User.h"

namespace vix::os {

std::string userName() {
  const std::optional<PasswordEntry> entry = passwordEntry(::getuid());
  return entry ? entry->name : std::string();
}

std::string machineName() {
  char name[256] = {};
  // The last byte is never written, so a name cut at the buffer's end still ends in zero.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::optional<std::string> systemRelease() {
  struct utsname u {};
  if (::uname(&u) != 0) return std::nullopt;
  return std::string(u.release);
}

uint64_t physicalMemoryBytes() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  // A mem_unit of 0 counts as 1 byte; for example, totalram 4096 with mem_unit 4096 gives 16 MiB.
  return static_cast<uint64_t>(info.totalram) * (info.mem_unit ? info.mem_unit : 1);
}

}  // namespace vix::os
