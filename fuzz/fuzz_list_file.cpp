// LOAD of both lists on arbitrary files, with and without a password: no fault and no
// allocation beyond what the file can hold; a list that loaded holds 0 <= Count <= MAX.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corelib/cls_Collection.h"
#include "corelib/cls_CollectionInt.h"
#include "files/StoreFile.h"
#include "fuzz/ScratchFile.h"

using namespace vix;

namespace {

template <class List>
void load(const Text& pFile, const Text& pPassword) {
  List list;
  list.LOAD(pFile, pPassword);
  if (list.Count() < 0 || list.Count() > list.MAX()) std::abort();
  (void)list.FIND(list.ITEMFIRST());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool installed = (registerStoreFiles(), true);
  (void)installed;
  // The first byte chooses the password.
  const Text password = (data[0] & 1) ? Text(u"fz") : Text();
  const Text file = fuzz::scratchFile(data + 1, size - 1);
  load<cls_Collection>(file, password);
  load<cls_CollectionInt>(file, password);
  return 0;
}
