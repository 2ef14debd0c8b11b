#include "starter/check/Elevation.h"

#include <vector>

#include "platform/os/User.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/ProcessStart.h"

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

void restartElevated(const std::string& pProgram, const Text& pArguments, const std::string& pFolder) {
  if (hooks().restart) return hooks().restart(pProgram, pArguments, pFolder);
  try {
    const std::string pkexec = findOnSearchPath("pkexec");
    if (pkexec.empty()) return;
    // pkexec clears the environment; the display variables go along so the windows can show.
    std::vector<Text> arguments{u"env"};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
      if (const char* value = ::getenv(name)) arguments.push_back(fromUtf8(std::string(name) + "=" + value));
    }
    arguments.push_back(fromUtf8(pProgram));
    for (const Text& argument : splitArguments(pArguments)) arguments.push_back(argument);
    releaseChild(startProgram(pkexec, arguments, pFolder));
  } catch (const VixError&) {
    // the request's failure is not reported
  }
}

ElevationHooks setElevationHooks(ElevationHooks pHooks) {
  ElevationHooks previous = std::move(hooks());
  hooks() = std::move(pHooks);
  return previous;
}

}  // namespace vix::starter
