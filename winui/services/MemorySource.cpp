#include "winui/services/MemorySource.h"

#include <sys/sysinfo.h>

namespace vix {

namespace {

MemorySource& slot() {
  static MemorySource source;
  return source;
}

}  // namespace

uint64_t systemPhysicalMemory() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  return static_cast<uint64_t>(info.totalram) * (info.mem_unit ? info.mem_unit : 1);
}

uint64_t physicalMemory() {
  return slot() ? slot()() : systemPhysicalMemory();
}

MemorySource setMemorySource(MemorySource pSource) {
  MemorySource old = std::move(slot());
  slot() = std::move(pSource);
  return old;
}

}  // namespace vix
