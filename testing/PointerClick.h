// A click as a person makes it, for the x11 tests: the pointer moved to a point of the screen
// and its first button pressed and released there through the XTest extension, so that the X
// server, the window manager and Qt decide which window and which control take it. The test
// links X11 and Xtst and includes this header after every other one (Xlib's macros).
#pragma once

#include <QPoint>
#include <QWidget>
#include <chrono>

#include "platform/runtime/Pump.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vix::testing {

// The centre of the control on the screen.
inline QPoint screenCentre(const QWidget& pControl) {
  return pControl.mapToGlobal(pControl.rect().center());
}

// False when there is no X server or it lacks the extension. pSettle is how long the pointer
// rests on the point before the press, for what decides on hovering first (a menu's item, the
// window Xwayland finds under the pointer); this process's events run meanwhile.
inline bool clickOnScreen(QPoint pAt, std::chrono::milliseconds pSettle = {}) {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  const bool can = XTestQueryExtension(display, &event, &error, &major, &minor);
  if (can) {
    XTestFakeMotionEvent(display, -1, pAt.x(), pAt.y(), 0);
    if (pSettle.count() > 0) {
      XSync(display, 0);
      vix::waitFor(pSettle);
    }
    XTestFakeButtonEvent(display, 1, 1, 0);
    XTestFakeButtonEvent(display, 1, 0, 0);
    XSync(display, 0);
  }
  XCloseDisplay(display);
  return can;
}

}  // namespace vix::testing
