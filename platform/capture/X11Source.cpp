/*
 * Copies a monitor's rectangle from the X server into grabbed_, then row by row into a 32-bit
 * QImage; on Xwayland an all-black copy fails the picture. failure_ is emptied at each picture's
 * start and set on every failing path. The pointer comes from the X server's pointer state.
 */
#include "platform/capture/X11Source.h"

#include <algorithm>
#include <cstring>

#include "platform/x11/Pointer.h"

namespace vix::capture {

X11Source::X11Source(bool pXwayland) : xwayland_(pXwayland) {}

bool X11Source::allBlack(const x11::Image& pImage) {
  // The mask drops the top byte, so 0xFF000000 counts as black.
  return std::all_of(pImage.pixels.begin(), pImage.pixels.end(),
                     [](uint32_t pPixel) { return (pPixel & 0xFFFFFFu) == 0; });
}

bool X11Source::picture(const Area& pArea, QImage& prOut) {
  failure_.clear();
  if (pArea.width <= 0 || pArea.height <= 0 ||
      !capture_.grab(pArea.x, pArea.y, pArea.width, pArea.height, grabbed_)) {
    failure_ = failure::kX11Failed;
    return false;
  }
  if (xwayland_ && allBlack(grabbed_)) {
    failure_ = failure::kXwaylandBlack;
    return false;
  }
  // prOut is rebuilt only when its size or format differ, so repeated pictures of one monitor
  // reuse it.
  if (prOut.width() != grabbed_.width || prOut.height() != grabbed_.height ||
      prOut.format() != QImage::Format_RGB32) {
    prOut = QImage(grabbed_.width, grabbed_.height, QImage::Format_RGB32);
    if (prOut.isNull()) {
      failure_ = failure::kX11Failed;
      return false;
    }
  }
  // 0xFFRRGGBB words are QImage's 32-bit pixels as they stand.
  const size_t rowBytes = size_t(grabbed_.width) * sizeof(uint32_t);
  for (int y = 0; y < grabbed_.height; ++y) {
    std::memcpy(prOut.scanLine(y), grabbed_.pixels.data() + size_t(y) * size_t(grabbed_.width), rowBytes);
  }
  return true;
}

std::optional<QPoint> X11Source::pointer() {
  const std::optional<x11::PointerState> state = x11::pointerState();
  if (!state) return std::nullopt;
  return QPoint(state->x, state->y);
}

}  // namespace vix::capture
