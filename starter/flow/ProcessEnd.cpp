#include "starter/flow/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/OwnProcess.h"

namespace vix::starter {

void leaveProcessMap() {
  const char* folder = std::getenv("VIX_STARTER_MAPS");
  if (!folder || !*folder) return;
  os::copyMemoryMap(std::string(folder) + "/" + std::to_string(os::processId()) + ".maps");
}

void endProcessNow() {
  endProcessWith(0);
}

void endProcessWith(int pExitCode) {
  leaveProcessMap();
  std::fflush(nullptr);
  // quick_exit, unlike _exit, first lets the window layer write the log lines that the windows
  // still open owe (it registers that with at_quick_exit once it shows one).
  std::quick_exit(pExitCode);
}

}  // namespace vix::starter
