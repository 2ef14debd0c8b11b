#include "corelib/cls_VAR.h"

#include "corelib/ClassFactory.h"
#include "corelib/Storable.h"
#include "platform/runtime/Error.h"

namespace vix {

cls_VAR& VAR() {
  static cls_VAR root;
  return root;
}

void cls_VAR::SWAP(Variant& pcVar1, Variant& pcVar2) {
  Variant kept = pcVar1;
  pcVar1 = pcVar2;
  pcVar2 = std::move(kept);
}

void cls_VAR::COPY(const Variant& pFrom, Variant& pcTo) {
  // Working on a copy keeps the source intact when pFrom and pcTo are the same variable.
  const Variant source = pFrom;
  if (source.isArray()) {
    hCopyArray(source.array(), pcTo);
  } else if (!source.isObject()) {
    pcTo = source;
  } else if (source.isNothing()) {
    pcTo = Variant::nothing();
  } else {
    hCopyObject(source.object(), pcTo);
  }
}

void cls_VAR::hCopyArray(const VarArray& pFrom, Variant& pcTo) {
  if (!pFrom.dimensioned()) {
    pcTo = Variant(VarArray());
    return;
  }
  const Bound first = pFrom.bounds().front();
  VarArray copy = VarArray::vector(first.lower, first.upper);
  // Elements of a second dimension cannot be reached by one index; they stay empty.
  if (pFrom.dimensions() == 1) {
    for (int64_t i = first.lower; i <= first.upper; ++i) {
      Variant& target = copy.at(static_cast<int32_t>(i));
      try {
        COPY(pFrom.at(static_cast<int32_t>(i)), target);
      } catch (const VixError&) {
        target = Variant();
      }
    }
  }
  pcTo = Variant(std::move(copy));
}

void cls_VAR::hCopyObject(const ObjectRef& pFrom, Variant& pcTo) {
  const Text server = hDBC(pFrom).SERVER();
  ObjectRef created = ClassFactory::instance().create(server);
  pcTo = Variant(created);
  hDBC(created).COPY(pFrom);
}

}  // namespace vix
