// The variant utility VAR: exchanging two values and the deep copy of a value, which copies
// arrays element by element and objects through the older protocol alone.
#pragma once

#include "platform/runtime/Variant.h"

namespace vix {

class cls_VAR {
 public:
  // Exchanges the two values (objects as references).
  void SWAP(Variant& pcVar1, Variant& pcVar2);
  // pcTo receives a deep copy of pFrom. Arrays become one-dimensional arrays of variant values
  // over the first dimension's bounds; an element that cannot be copied stays empty. An
  // object is rebuilt by its DBC.SERVER identifier and DBC.COPY, with no fallback to the data
  // delegate: outside an array, an object without DBC fails with error 438.
  void COPY(const Variant& pFrom, Variant& pcTo);

 private:
  void hCopyArray(const VarArray& pFrom, Variant& pcTo);
  void hCopyObject(const ObjectRef& pFrom, Variant& pcTo);
};

// The global root, created on first use.
cls_VAR& VAR();

}  // namespace vix
