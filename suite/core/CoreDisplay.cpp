/*
 * Implements the screen part by forwarding to the class library's GUI toolbox and to one mouse
 * object. Screen rectangles are copied through a single X11 capture object that is reused across
 * calls.
 */
#include "suite/core/CoreDisplay.h"

#include <cstring>

#include "platform/x11/ScreenCapture.h"
#include "winui/cls_APIGUI.h"
#include "winui/cls_Mouse.h"
#include "winui/services/cls_API.h"

namespace vix {

namespace {

cls_Mouse& mouse() {
  static cls_Mouse m;
  return m;
}

}  // namespace

CoreDisplay& Core::display() {
  static CoreDisplay part;
  return part;
}

CoreMonitors CoreDisplay::monitors() {
  return CoreMonitors();
}

void CoreDisplay::topMost(QWidget* pWindow, bool pOnTop) {
  API().GUI().TOPMOST(pWindow, pOnTop);
}

int32_t CoreDisplay::desktop() {
  return API().GUI().DESKTOP();
}

int32_t CoreDisplay::mouseX() {
  return mouse().X();
}

int32_t CoreDisplay::mouseY() {
  return mouse().Y();
}

QImage CoreDisplay::capture(int pLeft, int pTop, int pWidth, int pHeight) {
  // A zero or negative size gives a null image before the X server is touched.
  if (pWidth <= 0 || pHeight <= 0) return {};
  static x11::ScreenCapture capture;
  x11::Image grabbed;
  if (!capture.grab(pLeft, pTop, pWidth, pHeight, grabbed)) return {};
  QImage image(grabbed.width, grabbed.height, QImage::Format_RGB32);
  for (int y = 0; y < grabbed.height; ++y) {
    // Rows are copied one by one because the grabbed pixels are read as packed rows of width
    // values, while QImage rows are reached through scanLine and may be longer.
    std::memcpy(image.scanLine(y), grabbed.pixels.data() + size_t(y) * size_t(grabbed.width),
                size_t(grabbed.width) * sizeof(uint32_t));
  }
  return image;
}

}  // namespace vix
