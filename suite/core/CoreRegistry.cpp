#include "suite/core/CoreRegistry.h"

namespace vix {

CoreRegistry& Core::REGISTRY() {
  static CoreRegistry part;
  return part;
}

Text CoreRegistry::READSTRING(int32_t pHive, const Text& pKey, const Text& pDefault, int32_t pBufferSize) {
  return vix::REGISTRY().READ().STRINGVAL(pHive, pKey, pDefault, pBufferSize);
}

int32_t CoreRegistry::READLONG(int32_t pHive, const Text& pKey, int32_t pDefault) {
  return vix::REGISTRY().READ().LONGVAL(pHive, pKey, pDefault);
}

bool CoreRegistry::READBOOL(int32_t pHive, const Text& pKey, bool pDefault) {
  return vix::REGISTRY().READ().BOOLVAL(pHive, pKey, pDefault);
}

bool CoreRegistry::STORESTRING(int32_t pHive, const Text& pKey, const Text& pValue) {
  return vix::REGISTRY().STORE().STRINGVAL(pHive, pKey, pValue);
}

bool CoreRegistry::STORELONG(int32_t pHive, const Text& pKey, int32_t pValue) {
  return vix::REGISTRY().STORE().LONGVAL(pHive, pKey, pValue);
}

bool CoreRegistry::STOREBOOL(int32_t pHive, const Text& pKey, bool pValue) {
  return vix::REGISTRY().STORE().BOOLVAL(pHive, pKey, pValue);
}

}  // namespace vix
