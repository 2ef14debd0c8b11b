#include "suite/core/CoreRegistry.h"

namespace vix {

CoreRegistry& Core::registry() {
  static CoreRegistry part;
  return part;
}

Text CoreRegistry::readString(int32_t pHive, const Text& pKey, const Text& pDefault, int32_t pBufferSize) {
  return vix::REGISTRY().READ().STRINGVAL(pHive, pKey, pDefault, pBufferSize);
}

int32_t CoreRegistry::readLong(int32_t pHive, const Text& pKey, int32_t pDefault) {
  return vix::REGISTRY().READ().LONGVAL(pHive, pKey, pDefault);
}

bool CoreRegistry::readBool(int32_t pHive, const Text& pKey, bool pDefault) {
  return vix::REGISTRY().READ().BOOLVAL(pHive, pKey, pDefault);
}

bool CoreRegistry::storeString(int32_t pHive, const Text& pKey, const Text& pValue) {
  return vix::REGISTRY().STORE().STRINGVAL(pHive, pKey, pValue);
}

bool CoreRegistry::storeLong(int32_t pHive, const Text& pKey, int32_t pValue) {
  return vix::REGISTRY().STORE().LONGVAL(pHive, pKey, pValue);
}

bool CoreRegistry::storeBool(int32_t pHive, const Text& pKey, bool pValue) {
  return vix::REGISTRY().STORE().BOOLVAL(pHive, pKey, pValue);
}

}  // namespace vix
