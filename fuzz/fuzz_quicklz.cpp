// QuickLZ blocks (the packed download replies) on arbitrary bytes: no fault, every refusal is
// error 321, and every accepted block yields exactly the size its header announces, the same
// whatever follows the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/quicklz/QuickLz.h"
#include "platform/runtime/Error.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  quicklz::Header header;
  try {
    header = quicklz::readHeader(input);
  } catch (const VixError& e) {
    if (e.number() != quicklz::kRefused || size >= 9) std::abort();
    return 0;
  }
  std::string out;
  try {
    out = quicklz::unpack(input);
  } catch (const VixError& e) {
    if (e.number() != quicklz::kRefused) std::abort();
    return 0;
  }
  if (out.size() != header.unpackedSize || header.blockSize > size || header.blockSize < header.headerSize) {
    std::abort();
  }
  if (!header.packed && out != input.substr(header.headerSize, header.blockSize - header.headerSize)) {
    std::abort();
  }
  if (quicklz::unpack(std::string(input) + "trailing bytes") != out) std::abort();
  return 0;
}
