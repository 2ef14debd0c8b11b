#include "starter/update/mdl_ZIP.h"

#include "platform/quicklz/QuickLz.h"

namespace vix::starter::mdl_ZIP {

std::string UNZIP(std::string_view pPacked) {
  if (quicklz::readHeader(pPacked).unpackedSize >= kUnpackLimit) return {};
  return quicklz::unpack(pPacked);
}

int32_t UNZIPSIZE(std::string_view pPacked) {
  // The header's field is unsigned; a size beyond the 32-bit integer saturates instead of
  // turning negative.
  const uint32_t size = quicklz::readHeader(pPacked).unpackedSize;
  return size > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}

}  // namespace vix::starter::mdl_ZIP
