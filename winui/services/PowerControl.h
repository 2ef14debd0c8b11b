// The one way out of the session: shutting down, restarting and logging off go through this
// interface, whose real implementation asks logind and which tests replace by a recorder.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

enum class PowerAction { shutdown, reboot, logoff };

class PowerControl {
 public:
  virtual ~PowerControl() = default;
  // Asks for the action and returns at once; the outcome is not reported.
  virtual void request(PowerAction pAction, bool pForce) = 0;
};

// logind through its command-line tools, started without a shell and without waiting:
// "systemctl poweroff" and "systemctl reboot" (forced: with "--ignore-inhibitors", so no
// program can hold the action up, as a forced Windows shutdown closes programs without
// asking), and "loginctl terminate-session" of $XDG_SESSION_ID (without a session id:
// "loginctl terminate-user" of this user).
class LogindPower : public PowerControl {
 public:
  // The argument vector for an action, the tool's name first.
  static std::vector<Text> commandFor(PowerAction pAction, bool pForce);
  void request(PowerAction pAction, bool pForce) override;
};

// The control in use (LogindPower until another is installed).
PowerControl& powerControl();
// Installs a control (nullptr: the real one again) and returns the one it replaces.
std::shared_ptr<PowerControl> setPowerControl(std::shared_ptr<PowerControl> pControl);

}  // namespace vix
