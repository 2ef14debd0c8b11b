#include "screenserver/shot/ShotScreen.h"

#include <QCoreApplication>

#include <cstdio>

#include "corelib/cls_Registry.h"
#include "platform/capture/CaptureWay.h"
#include "suite/core/Core.h"
#include "suite/core/CoreDisplay.h"
#include "suite/core/CoreRegistry.h"

namespace vix::screenserver {

const Text DesktopShotScreen::kServerKey = u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\";

DesktopShotScreen::DesktopShotScreen(Text pTokenKey, std::unique_ptr<capture::ScreenSource> pSource)
    : tokenKey_(std::move(pTokenKey)), source_(std::move(pSource)) {}

DesktopShotScreen::~DesktopShotScreen() = default;

capture::ScreenSource& DesktopShotScreen::source() {
  if (!source_) {
    const Text value = tokenKey_ + u"ScreenCastToken";
    capture::TokenStore tokens;
    tokens.load = [value] { return toUtf8(core().registry().readString(HKEY_CURRENT_USER, value)); };
    tokens.save = [value](const std::string& pToken) {
      core().registry().storeString(HKEY_CURRENT_USER, value, fromUtf8(pToken));
    };
    source_ = capture::openScreenSource(std::move(tokens));
  }
  return *source_;
}

int32_t DesktopShotScreen::desktop() {
  const int32_t desktop = core().display().desktop();
  // A Wayland session without Xwayland still has a screen, which only the portal shows.
  if (desktop == 0 && source().way() != capture::Way::X11) return 1;
  return desktop;
}

int32_t DesktopShotScreen::mouseX() {
  const std::optional<QPoint> at = source().pointer();
  return at ? at->x() : 0;
}

int32_t DesktopShotScreen::mouseY() {
  const std::optional<QPoint> at = source().pointer();
  return at ? at->y() : 0;
}

Text DesktopShotScreen::failure() const {
  return source_ ? source_->failure() : Text();
}

Text DesktopShotScreen::notice() const {
  return source_ ? source_->notice() : Text();
}

namespace {

void tell(const char* pWhat, const Text& pWhy) {
  const QString program = QCoreApplication::applicationName();
  std::fprintf(stderr, "%s: %s: %s\n", program.isEmpty() ? "LumScreen" : program.toLocal8Bit().constData(),
               pWhat, toUtf8(pWhy).c_str());
}

}  // namespace

bool DesktopShotScreen::capture(int pLeft, int pTop, int pWidth, int pHeight, QImage& prSurface) {
  if (pWidth <= 0 || pHeight <= 0) return false;
  const bool seen = source().picture(capture::Area{pLeft, pTop, pWidth, pHeight}, prSurface);
  // The way does not change back within a run: told once.
  if (const Text way = source().notice(); !way.empty() && !noticed_) {
    noticed_ = true;
    tell("Bild aus einzelnen Bildschirmfotos", way);
  }
  if (seen) {
    told_ = false;
    return true;
  }
  const Text why = source().failure();
  if (!why.empty() && !told_) {
    told_ = true;
    tell("Bildschirmaufnahme fehlgeschlagen", why);
  }
  return false;
}

}  // namespace vix::screenserver
