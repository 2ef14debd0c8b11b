#include "starter/mdl_ProcessEnd.h"

#include <unistd.h>

#include <cstdio>

#include "platform/forms/DialogLog.h"

namespace vix {

void endProcessNow() {
  endProcessWith(0);
}

void endProcessWith(int pExitCode) {
  forms::writePendingWindowLines();  // the windows still open keep their log lines
  std::fflush(nullptr);
  _exit(pExitCode);
}

}  // namespace vix
