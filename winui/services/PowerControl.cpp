/*
 * Builds and starts the systemctl or loginctl command for a power action. It also keeps the
 * process-wide control that powerControl hands out and tests can replace.
 */
#include "winui/services/PowerControl.h"

#include <cstdlib>
#include <string>

#include "platform/os/User.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/ProcessStart.h"

namespace vix {

namespace {

std::shared_ptr<PowerControl>& slot() {
  static std::shared_ptr<PowerControl> control = std::make_shared<LogindPower>();
  return control;
}

}  // namespace

std::vector<Text> LogindPower::commandFor(PowerAction pAction, bool pForce) {
  switch (pAction) {
    case PowerAction::shutdown:
    case PowerAction::reboot: {
      std::vector<Text> argv{u"systemctl", pAction == PowerAction::shutdown ? u"poweroff" : u"reboot"};
      if (pForce) argv.push_back(u"--ignore-inhibitors");
      return argv;
    }
    case PowerAction::logoff:
      break;
  }
  // Logoff ends the current session when XDG_SESSION_ID is set and not empty; otherwise it
  // terminates the real user's sessions.
  if (const char* session = std::getenv("XDG_SESSION_ID"); session && *session) {
    return {u"loginctl", u"terminate-session", fromUtf8(session)};
  }
  return {u"loginctl", u"terminate-user", fromUtf8(std::to_string(os::realUserId()))};
}

void LogindPower::request(PowerAction pAction, bool pForce) {
  std::vector<Text> argv = commandFor(pAction, pForce);
  // When the tool is not on the search path the request is dropped silently. The child is released
  // without waiting for it.
  const std::string tool = findOnSearchPath(toUtf8(argv.front()));
  if (tool.empty()) return;
  argv.erase(argv.begin());
  try {
    releaseChild(startProgram(tool, argv));
  } catch (const VixError&) {
    // As with the Windows call, a request that cannot be made is not reported.
  }
}

PowerControl& powerControl() {
  return *slot();
}

std::shared_ptr<PowerControl> setPowerControl(std::shared_ptr<PowerControl> pControl) {
  std::shared_ptr<PowerControl> old = std::move(slot());
  // A null control puts a fresh LogindPower back, so the slot is never empty when powerControl
  // dereferences it.
  slot() = pControl ? std::move(pControl) : std::make_shared<LogindPower>();
  return old;
}

}  // namespace vix
