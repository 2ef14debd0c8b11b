// The text form of a TDC: the pack string of the array (millisecond part, day part), each
// a 32-bit whole number, read back by the pack string's rules.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix::tdctext {

struct Parts {
  int32_t milli = 0;
  int32_t days = 0;
  bool operator==(const Parts&) const = default;
};

Text pack(Parts parts);
// Values missing from the text count 0; a value that is no whole number fails with the
// runtime's conversion error (13 type mismatch, 6 overflow, 94 invalid use of Null).
Parts unpack(TextView tdc);

}  // namespace vix::tdctext
