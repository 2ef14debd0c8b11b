// Feeds arbitrary bytes (as ANSI text) to both lists as a package. A package is either
// refused with an error, leaving the list as it was, or taken; a list that took one holds
// 0 <= Count <= MAX, answers every search, and packs to a package that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "corelib/cls_Collection.h"
#include "corelib/cls_CollectionInt.h"
#include "platform/runtime/Error.h"

using namespace vix;

namespace {

template <class List, class Item>
void roundTrip(const Text& pPackage, const Item& pProbe) {
  List list;
  const Text before = list.Data().PACKAGE();
  try {
    Text package = pPackage;
    list.Data().PACKAGE(package);
  } catch (const VixError&) {
    if (list.Data().PACKAGE() != before) std::abort();
    return;
  }
  if (list.Count() < 0 || list.Count() > list.MAX()) std::abort();
  (void)list.FIND(pProbe);
  (void)list.EXISTS(pProbe);
  const Text again = list.Data().PACKAGE();
  List copy;
  copy.Data().PACKAGE(Text(again));
  if (copy.Data().PACKAGE() != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text package = fromAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
  roundTrip<cls_Collection>(package, Text(u"A"));
  roundTrip<cls_CollectionInt>(package, int32_t(1));
  return 0;
}
