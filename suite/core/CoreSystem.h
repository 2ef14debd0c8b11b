// The system part of the core object, machine(): the computer's name (the class library's,
// winui/services/cls_APISystem.h: the host name up to its first ".") and opening an address with the
// desktop's default application.
//
// openUrl hands the address to xdg-open, found on PATH only (never in the current folder),
// as its one argument of an argument vector, never through a shell. An address that would
// read as an option (it begins with "-"), an empty one, or a missing xdg-open gives false;
// otherwise true once the opener has started (what it then does is not waited for).
#pragma once

#include "platform/runtime/Text.h"
#include "suite/core/Core.h"

namespace vix {

class CoreSystem {
 public:
  Text computer();
  bool openUrl(const Text& pAddress);
};

}  // namespace vix
