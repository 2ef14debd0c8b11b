#include "screenserver/shot/ShotScreen.h"

#include <cstring>

#include "suite/core/Core.h"
#include "suite/core/CoreDisplay.h"

namespace vix::screenserver {

int32_t X11ShotScreen::DESKTOP() {
  return CORE().DISPLAY().DESKTOP();
}

int32_t X11ShotScreen::MOUSEX() {
  return CORE().DISPLAY().MOUSEX();
}

int32_t X11ShotScreen::MOUSEY() {
  return CORE().DISPLAY().MOUSEY();
}

bool X11ShotScreen::CAPTURE(int pLeft, int pTop, int pWidth, int pHeight, QImage& prSurface) {
  if (pWidth <= 0 || pHeight <= 0) return false;
  if (!capture_.grab(pLeft, pTop, pWidth, pHeight, grabbed_)) return false;
  if (prSurface.width() != grabbed_.width || prSurface.height() != grabbed_.height ||
      prSurface.format() != QImage::Format_RGB32) {
    prSurface = QImage(grabbed_.width, grabbed_.height, QImage::Format_RGB32);
    if (prSurface.isNull()) return false;
  }
  // 0xFFRRGGBB words are QImage's 32-bit pixels as they stand.
  const size_t rowBytes = size_t(grabbed_.width) * sizeof(uint32_t);
  for (int y = 0; y < grabbed_.height; ++y) {
    std::memcpy(prSurface.scanLine(y), grabbed_.pixels.data() + size_t(y) * size_t(grabbed_.width), rowBytes);
  }
  return true;
}

}  // namespace vix::screenserver
