// The framework's object of one module: the name by which command texts address it, a second
// text that only its owner reads, and the flag of the catch-all module that takes every
// command text no named module claims.
#pragma once

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

class OmbrModule : public Object {
 public:
  Text className() const override { return u"cls_OmbrModule"; }

  // Compared exactly, letter case included ("SERVER" is not "server").
  Text name;
  // Carried for the module's owner; the routing does not look at it.
  Text tag;
  bool catchAll = false;
};

}  // namespace vix
