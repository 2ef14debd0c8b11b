/*
 * Chooses the source of the physical memory size. physicalMemory calls the installed function, or
 * asks the system when none is installed; setMemorySource swaps the function and returns the old
 * one.
 */
#include "winui/services/MemorySource.h"

#include "platform/os/SystemInfo.h"

namespace vix {

namespace {

MemorySource& slot() {
  static MemorySource source;
  return source;
}

}  // namespace

uint64_t systemPhysicalMemory() {
  return os::physicalMemoryBytes();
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
