/*
 * Reads and sets the X server's screen saver switch; an unknown state reads as off.
 */
#include "platform/x11/ScreenSaver.h"
#include "winui/services/cls_APISystem.h"

namespace vix {

bool cls_APISystem::SCREENSAVER() {
  return x11::screenSaverEnabled().value_or(false);
}

void cls_APISystem::SCREENSAVER(bool pActive) {
  x11::setScreenSaverEnabled(pActive);
}

}  // namespace vix
