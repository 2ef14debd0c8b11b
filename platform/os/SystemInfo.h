// What the system tells about itself and its user: the user's login name, the machine's name,
// the kernel's release and the physical memory. Each answers empty (or 0) when it cannot be asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vix::os {

// Login name of the real user (the passwd entry of the real user id); empty without an entry.
std::string userName();
// The machine's host name as the system keeps it (gethostname), domain parts included.
std::string machineName();
// The kernel's release ("6.1.0-18-amd64"); empty when the system does not answer uname.
std::optional<std::string> systemRelease();
// Total physical memory in bytes (sysinfo); 0 when unknown.
uint64_t physicalMemoryBytes();

}  // namespace vix::os
