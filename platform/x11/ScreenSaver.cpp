/*
 * Reads and switches the X server's screen saver through its timeout, keeping the interval,
 * blanking and exposure settings. Switching off remembers the last positive timeout in
 * gSavedTimeout, and switching on restores it, or the server's default when none was saved.
 */
#include "platform/x11/ScreenSaver.h"

#include "platform/x11/XConnection.h"

namespace vix::x11 {

namespace {
int gSavedTimeout = 0;
}

std::optional<bool> screenSaverEnabled() {
  ::Display* d = detail::display();
  if (!d) return std::nullopt;
  int timeout = 0;
  int interval = 0;
  int blanking = 0;
  int exposures = 0;
  XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
  // Only the timeout decides; 0 means off.
  return timeout > 0;
}

bool setScreenSaverEnabled(bool enabled) {
  ::Display* d = detail::display();
  if (!d) return false;
  int timeout = 0;
  int interval = 0;
  int blanking = 0;
  int exposures = 0;
  XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
  if (enabled) {
    // Already on: no request is sent.
    if (timeout > 0) return true;
    // -1 asks the server for its default timeout.
    XSetScreenSaver(d, gSavedTimeout > 0 ? gSavedTimeout : -1, interval, blanking, exposures);
  } else {
    // Only a positive timeout is saved, so switching off twice keeps the first value.
    if (timeout > 0) gSavedTimeout = timeout;
    XSetScreenSaver(d, 0, interval, blanking, exposures);
  }
  // Waits until the server has applied the change before reporting success.
  XSync(d, False);
  return true;
}

}  // namespace vix::x11
