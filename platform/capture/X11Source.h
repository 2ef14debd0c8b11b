// The screen as the X server holds it: a copy of the root window (shared memory where the
// server offers it) and the server's pointer.
//
// On Xwayland the server holds only its own windows, and a rootless one answers the copy
// with zeros: an all-black copy there is a failed picture, not a black screen.
#pragma once

#include "platform/capture/ScreenSource.h"
#include "platform/x11/ScreenCapture.h"

namespace vix::capture {

class X11Source : public ScreenSource {
 public:
  explicit X11Source(bool pXwayland);
  Way way() const override { return Way::X11; }
  bool picture(const Area& pArea, QImage& prOut) override;
  std::optional<QPoint> pointer() override;
  Text failure() const override { return failure_; }

  // True when every pixel is black: what a rootless Xwayland hands back for its root.
  static bool allBlack(const x11::Image& pImage);

 private:
  bool xwayland_;
  x11::ScreenCapture capture_;
  x11::Image grabbed_;
  Text failure_;
};

}  // namespace vix::capture
