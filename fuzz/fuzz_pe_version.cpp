// Feeds arbitrary bytes to the version reader as a PE image, and as a version block of its
// own: it must never read outside the bytes, and fail only with the overflow error.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "files/PeVersion.h"
#include "platform/runtime/Error.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto read = [](std::string_view block) {
    try {
      const pe::VersionReading r = pe::readVersionBlock(block);
      if (pe::compareVersions(r.newest(), r.wide) < 0 || pe::compareVersions(r.newest(), r.narrow) < 0) {
        __builtin_trap();
      }
      (void)r.number();
    } catch (const VixError& e) {
      if (e.number() != err::kOverflow) __builtin_trap();
    }
  };
  if (const auto block = pe::versionBlock(bytes)) {
    if (block->empty() || block->size() > size) __builtin_trap();
    read(*block);
  }
  read(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
