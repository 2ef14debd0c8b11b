#include "starter/mdl_ProcessEnd.h"

#include <unistd.h>

#include <cstdio>

namespace vix {

void endProcessNow() {
  endProcessWith(0);
}

void endProcessWith(int pExitCode) {
  std::fflush(nullptr);
  _exit(pExitCode);
}

}  // namespace vix
