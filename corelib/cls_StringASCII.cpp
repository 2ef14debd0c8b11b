/*
 * Hands out the string root's single ASCII part, made on first use.
 */
#include "corelib/cls_StringASCII.h"

#include "corelib/cls_String.h"

namespace vix {

cls_StringASCII& cls_String::ASCII() {
  static cls_StringASCII part;
  return part;
}

}  // namespace vix
