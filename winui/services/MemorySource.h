// Where the size of the physical memory comes from: sysinfo, or a source a test installs.
#pragma once

#include <cstdint>
#include <functional>

namespace vix {

// Total physical memory in bytes.
using MemorySource = std::function<uint64_t()>;

// The kernel's figure (sysinfo: total RAM times its unit); 0 when it cannot be asked.
uint64_t systemPhysicalMemory();
// Through the installed source.
uint64_t physicalMemory();
// Installs a source (empty: sysinfo again) and returns the one it replaces.
MemorySource setMemorySource(MemorySource pSource);

}  // namespace vix
