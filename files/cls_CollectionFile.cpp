// SAVE and LOAD of the two lists. They live with the file object, which the lists below it
// cannot reach; a program that saves or loads a list links this module.
#include "corelib/cls_Collection.h"
#include "corelib/cls_CollectionInt.h"
#include "files/mdl_DataFile.h"

namespace vix {

bool cls_Collection::LOAD(const Text& pFile, const Text& pPW) {
  return readFromFile(*this, pFile, pPW);
}

bool cls_Collection::SAVE(const Text& pFile, const Text& pPW) {
  return storeToFile(*this, pFile, pPW);
}

bool cls_CollectionInt::LOAD(const Text& pFile, const Text& pPW) {
  return readFromFile(*this, pFile, pPW);
}

bool cls_CollectionInt::SAVE(const Text& pFile, const Text& pPW) {
  return storeToFile(*this, pFile, pPW);
}

}  // namespace vix
