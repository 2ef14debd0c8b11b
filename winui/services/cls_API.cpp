/*
 * Hands out one root object, built on first call and then shared.
 */
#include "winui/services/cls_API.h"

namespace vix {

cls_API& API() {
  static cls_API root;
  return root;
}

}  // namespace vix
