/*
 * Holds the single Core object, built on the first call.
 */
#include "suite/core/Core.h"

namespace vix {

Core& core() {
  static Core core;
  return core;
}

}  // namespace vix
