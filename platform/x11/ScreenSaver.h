// The X server's screen saver: whether it is on (a timeout above 0) and switching it on
// or off for the running session (XGetScreenSaver / XSetScreenSaver).
#pragma once

#include <optional>

namespace vix::x11 {

// nullopt without a server.
std::optional<bool> screenSaverEnabled();
// Off sets the timeout to 0; on restores the timeout this connection last switched off,
// else the server's default.
bool setScreenSaverEnabled(bool enabled);

}  // namespace vix::x11
