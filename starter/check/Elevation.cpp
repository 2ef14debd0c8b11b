/*
 * Keeps one process-wide set of hooks in a function-local static. isUserAnAdmin and
 * restartElevated call a hook when it is set, and the real root check or pkexec start when it is
 * not. setElevationHooks swaps the whole set.
 */
#include "starter/check/Elevation.h"

#include <cstdio>
#include <vector>

#include "platform/os/User.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/ProcessStart.h"

#ifndef VIX_ELEVATED_STARTER
// A build may define another path. installedStarter returns it unchanged.
#define VIX_ELEVATED_STARTER "/usr/lib/vix/bin/VixStarter"
#endif

namespace vix::starter {

namespace {

ElevationHooks& hooks() {
  static ElevationHooks current;
  return current;
}

}  // namespace

bool isUserAnAdmin() {
  if (hooks().isAdmin) return hooks().isAdmin();
  return os::isSuperUser();
}

std::string installedStarter() {
  return VIX_ELEVATED_STARTER;
}

void restartElevated(const std::string& pStarter, const std::string& pSuite, const Text& pArguments) {
  if (hooks().restart) return hooks().restart(pStarter, pSuite, pArguments);
  const std::string pkexec = findOnSearchPath("pkexec");
  if (pkexec.empty()) {
    std::fprintf(stderr, "VixStarter: no restart with administrator rights: pkexec is not installed\n");
    return;
  }
  try {
    // The hand-over word must come right after the program, as the polkit action expects; the
    // user's split arguments follow the suite folder.
    std::vector<Text> arguments{fromUtf8(pStarter), fromUtf8(kHandOverWord), fromUtf8(pSuite)};
    for (const Text& argument : splitArguments(pArguments)) arguments.push_back(argument);
    // The child is released, not awaited, so the pkexec outcome never reaches the caller.
    releaseChild(startProgram(pkexec, arguments, pSuite));
  } catch (const VixError& e) {
    std::fprintf(stderr, "VixStarter: no restart with administrator rights: %s\n", e.what());
  }
}

ElevationHooks setElevationHooks(ElevationHooks pHooks) {
  // The old set is moved out before the new one is moved in, so passing it back restores it.
  ElevationHooks previous = std::move(hooks());
  hooks() = std::move(pHooks);
  return previous;
}

}  // namespace vix::starter
