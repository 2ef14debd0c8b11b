// The starter's German help text, as the help option and the chooser's help button show it.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix::starter {

class HelpText {
 public:
  // The text for the program version; the numbers are written without leading zeros.
  static Text build(int32_t pMajor, int32_t pMinor, int32_t pRevision);
  // The text for the suite's version, which the build sets.
  static Text build();
};

}  // namespace vix::starter
