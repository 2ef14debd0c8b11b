#include "suite/core/cls_Core.h"

namespace vix {

cls_Core& CORE() {
  static cls_Core core;
  return core;
}

}  // namespace vix
