// Where the window manager placed a test window: the top left corner of its content on the
// screen, after it was raised and had a moment to settle; (-1, -1) without a display.
// Include it after Qt's headers: Xlib's macros break them.
#pragma once

#include <QPoint>
#include <chrono>
#include <thread>

#include <X11/Xlib.h>

namespace vix::testing {
using namespace vix::screenserver;

inline QPoint placedAt(unsigned long pWindow) {
  ::Display* d = XOpenDisplay(nullptr);
  QPoint at(-1, -1);
  if (!d) return at;
  XRaiseWindow(d, pWindow);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ::Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(d, pWindow, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XCloseDisplay(d);
  return QPoint(x, y);
}

}  // namespace vix::testing
