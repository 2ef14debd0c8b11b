#include "osdserver/WholeString.h"

#include <algorithm>

#include "corelib/cls_String.h"
#include "corelib/cls_StringURL.h"
#include "platform/registry/WinReg.h"
#include "suite/core/CoreRegistry.h"

namespace vix::osdserver {

namespace {

constexpr uint32_t kUsualBuffer = 1000;

// The stored size in bytes (its NUL included), 0 when the value cannot be found.
uint32_t hStoredSize(int32_t pHive, const Text& pKey) {
  namespace reg = vix::registry;
  cls_StringURL& url = STRING().URL();
  reg::HKEY key = 0;
  if (reg::regOpenKeyA(static_cast<reg::HKEY>(pHive), toAnsi(url.PATHPURE(url.Path(pKey))), &key) !=
      reg::kSuccess) {
    return 0;
  }
  uint32_t type = 0;
  uint32_t size = 0;
  const bool found =
      reg::regQueryValueExA(key, toAnsi(url.FILE(pKey)), &type, nullptr, &size) == reg::kSuccess;
  reg::regCloseKey(key);
  return found ? size : 0;
}

}  // namespace

Text readWholeString(int32_t pHive, const Text& pKey) {
  const uint32_t size = std::max(kUsualBuffer, hStoredSize(pHive, pKey));
  return core().registry().readString(pHive, pKey, Text(), static_cast<int32_t>(size));
}

}  // namespace vix::osdserver
