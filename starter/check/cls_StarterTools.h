// The outside programs of the installation check, all from the system folder and waited for:
// regsvr32.exe to unregister and register a library, regedit.exe to import a registry file and
// msiexec.exe to run an installer package. Each returns the program's exit code.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/runtime/Text.h"

namespace vix::starter {

class cls_StarterTools {
 public:
  int32_t UNREGISTER(const Text& pFile);
  int32_t REGISTER(const Text& pFile);
  int32_t REGEDIT(const Text& pFile);
  // Runs an installer package, minimised.
  int32_t install(const Text& pFile);

  // How a command line is run and waited for, in place of the real start (the command line
  // started as EXECUTEWAIT starts it, with the program's standard error caught for problem()).
  std::function<int32_t(const Text& pCommand, int32_t pWindowStyle)> executeWait;

  // The first line the last program wrote on standard error (the cause; what follows is what
  // it led to), without the program's name before it: the reason of a failure, for the window.
  // Empty when it wrote none.
  const Text& problem() const { return problem_; }

 private:
  Text problem_;
  int32_t hRun(const Text& pProgram, const Text& pArguments, const Text& pFile, int32_t pWindowStyle);
};

}  // namespace vix::starter
