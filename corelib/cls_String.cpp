#include "corelib/cls_String.h"

namespace vix {

cls_String& STRING() {
  static cls_String root;
  return root;
}

}  // namespace vix
