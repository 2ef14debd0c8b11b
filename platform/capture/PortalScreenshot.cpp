#include "platform/capture/PortalScreenshot.h"

#include <QFile>
#include <QRect>
#include <QUrl>

#include "platform/capture/PortalRequest.h"
#include "platform/x11/Pointer.h"

namespace vix::capture {

namespace {

const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
constexpr int kShotMs = 10000;

}  // namespace

PortalScreenshot::PortalScreenshot() : bus_(QDBusConnection::sessionBus()) {}

bool PortalScreenshot::offered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  return portalVersion(bus, kScreenshot) >= 1;
}

QImage PortalScreenshot::monitorOf(const QImage& pShot, const Area& pArea) {
  if (pShot.isNull() || pArea.width <= 0 || pArea.height <= 0) return {};
  if (pShot.width() == pArea.width && pShot.height() == pArea.height) return pShot;
  const QRect wanted(pArea.x, pArea.y, pArea.width, pArea.height);
  if (!pShot.rect().contains(wanted)) return {};
  return pShot.copy(wanted);
}

bool PortalScreenshot::picture(const Area& pArea, QImage& prOut) {
  PortalRequest request(bus_);
  const PortalAnswer answer = request.call(kScreenshot, QStringLiteral("Screenshot"), {QString()},
                                           {{QStringLiteral("interactive"), false}}, kShotMs);
  if (!answer.code) {
    failure_ = failure::kNoPortal;
    return false;
  }
  const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
  if (*answer.code != 0 || !uri.isLocalFile()) {
    failure_ = failure::kRefused;
    return false;
  }
  const QString file = uri.toLocalFile();
  QImage shot(file);
  // The portal leaves its file to the caller.
  QFile::remove(file);
  const QImage monitor = monitorOf(shot, pArea);
  if (monitor.isNull()) {
    failure_ = shot.isNull() ? failure::kRefused : failure::kNoMonitor;
    return false;
  }
  prOut = monitor.convertToFormat(QImage::Format_RGB32);
  failure_.clear();
  return true;
}

std::optional<QPoint> PortalScreenshot::pointer() {
  // The screenshot tells no pointer: where Xwayland saw it last.
  if (const std::optional<x11::PointerState> state = x11::pointerState()) return QPoint(state->x, state->y);
  return std::nullopt;
}

}  // namespace vix::capture
