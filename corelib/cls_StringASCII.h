// The ASCII part of the string root: the control characters the library writes between
// lines and fields, each handed out as a new text.
#pragma once

#include "platform/runtime/Text.h"

namespace vix {

class cls_StringASCII {
 public:
  Text CR() const { return Text(1, u'\r'); }
  // The field end of the pack string.
  Text BS() const { return Text(1, u'\b'); }
  Text TABS() const { return Text(1, u'\t'); }
  Text CRC() const { return u"\r\n"; }
};

}  // namespace vix
