// Our QuickLZ packer on arbitrary bytes, round trip through our decoder: at both levels every
// block unpacks to exactly the input, declares the input's size, and is never longer than the
// input stored unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/quicklz/QuickLz.h"
#include "platform/quicklz/QuickLzPack.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int level : {1, 3}) {
    const std::string block = quicklz::pack(input, level);
    const quicklz::Header header = quicklz::readHeader(block);
    if (header.blockSize != block.size() || header.unpackedSize != size || header.level != level)
      std::abort();
    if (block.size() > header.headerSize + size) std::abort();
    if (quicklz::unpack(block) != input) std::abort();
  }
  return 0;
}
