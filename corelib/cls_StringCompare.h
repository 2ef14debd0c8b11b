// The COMPARE part of the string root: the loose equality by which names typed by people
// are compared, ignoring case and blanks around them.
#pragma once

#include "platform/runtime/Text.h"

namespace vix {

class cls_StringCompare {
 public:
  // True when both texts, without leading and trailing blanks (character 32 only; tabs
  // count) and upper-cased, are equal.
  bool EQUAL(const Text& prString1, const Text& prString2) const;
  bool EQUALBV(const Text& prString1, const Text& prString2) const;
};

}  // namespace vix
