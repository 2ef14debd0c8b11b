// The registry part of the core object, registry(): texts, whole numbers and Booleans read
// and stored by hive and a key path whose last component names the value, through the class
// library's registry root (corelib/cls_Registry.h), whose rules hold here unchanged.
#pragma once

#include <cstdint>

#include "corelib/cls_Registry.h"
#include "platform/runtime/Text.h"
#include "suite/core/Core.h"

namespace vix {

class CoreRegistry {
 public:
  Text readString(int32_t pHive, const Text& pKey, const Text& pDefault = {}, int32_t pBufferSize = 1000);
  int32_t readLong(int32_t pHive, const Text& pKey, int32_t pDefault = 0);
  bool readBool(int32_t pHive, const Text& pKey, bool pDefault = false);
  bool storeString(int32_t pHive, const Text& pKey, const Text& pValue);
  bool storeLong(int32_t pHive, const Text& pKey, int32_t pValue);
  bool storeBool(int32_t pHive, const Text& pKey, bool pValue);
};

}  // namespace vix
