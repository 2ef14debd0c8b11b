#include "starter/mdl_ProcessEnd.h"

#include <unistd.h>

#include <cstdio>

namespace vix {

void endProcessNow() {
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace vix
