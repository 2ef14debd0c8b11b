#include "suite/core/Core.h"

namespace vix {

Core& CORE() {
  static Core core;
  return core;
}

}  // namespace vix
