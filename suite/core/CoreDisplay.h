// The screen part of the core object, display(): the monitors, top-most windows, the desktop
// window, the mouse position and the copy of a screen rectangle.
//
// topMost goes through the window manager's state _NET_WM_STATE_ABOVE (the class library's
// window toolbox, winui/cls_APIGUI.h), so the window is never made anew; the mouse position
// is the class library's (winui/cls_Mouse.h), in screen pixels.
#pragma once

#include <QImage>

#include <cstdint>

#include "suite/core/Core.h"
#include "suite/core/CoreMonitor.h"

class QWidget;

namespace vix {

class CoreDisplay {
 public:
  // The monitors as the server reports them at this call.
  CoreMonitors monitors();
  void topMost(QWidget* pWindow, bool pOnTop = true);
  // The root window's handle, 0 without an X server.
  int32_t desktop();
  int32_t mouseX();
  int32_t mouseY();
  // The screen rectangle in pixels (parts outside the screen black); a null image without
  // an X server.
  QImage capture(int pLeft, int pTop, int pWidth, int pHeight);
};

}  // namespace vix
