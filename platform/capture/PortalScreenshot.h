// The screen through the desktop portal's screenshot, where it offers no screen cast: one
// non-interactive screenshot a picture, the monitor cut from it, the file it came in removed.
// A screenshot whose file cannot be read is asked for once more before the picture fails.
#pragma once

#include <QDBusConnection>

#include "platform/capture/ScreenSource.h"

namespace vix::capture {

class PortalScreenshot : public ScreenSource {
 public:
  PortalScreenshot();

  // True when the session bus's portal offers the screenshot.
  static bool offered();

  Way way() const override { return Way::Screenshot; }
  bool picture(const Area& pArea, QImage& prOut) override;
  std::optional<QPoint> pointer() override;
  Text failure() const override { return failure_; }

  // The monitor pArea cut from a screenshot of the desktop whose top left corner is the
  // screen's origin; a screenshot of the monitor's own size is the monitor. Null when the
  // monitor lies outside the screenshot.
  static QImage monitorOf(const QImage& pShot, const Area& pArea);

 private:
  // One screenshot from the portal into prShot (null when its file could not be read); false,
  // with the reason, when the portal made none.
  bool hShoot(QImage& prShot);

  QDBusConnection bus_;
  Text failure_;
};

}  // namespace vix::capture
