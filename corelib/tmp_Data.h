// The face every storable class shows: its data delegate, through which any caller stores,
// reads, copies, packs and spawns the object without knowing its class.
#pragma once

#include <memory>

#include "platform/runtime/Variant.h"

namespace vix {

class int_Data;

// A storable class derives from this (and so from Object) and answers Data with the delegate it
// created in its constructor. Containers add tmp_Database beside it.
class tmp_Data : public Object {
 public:
  virtual int_Data& Data() = 0;
};
using DataRef = std::shared_ptr<tmp_Data>;

// The object as a storable one, as an assignment to a tmp_Data variable takes it: error 91 for
// nothing, 13 for an object of another kind.
tmp_Data& asStorable(const ObjectRef& pObject);

}  // namespace vix
