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
  // The wlroots portal writes every screenshot of the machine to one fixed file, which another
  // caller may overwrite or remove between the answer and the read: an unreadable file is
  // asked for once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    QImage shot;
    if (!hShoot(shot)) return false;
    const QImage monitor = monitorOf(shot, pArea);
    if (!monitor.isNull()) {
      prOut = monitor.convertToFormat(QImage::Format_RGB32);
      failure_.clear();
      return true;
    }
    failure_ = shot.isNull() ? failure::kShotUnreadable : failure::kNoMonitor;
    if (!shot.isNull()) return false;
  }
  return false;
}

bool PortalScreenshot::hShoot(QImage& prShot) {
  PortalRequest request(bus_);
  const PortalAnswer answer = request.call(kScreenshot, QStringLiteral("Screenshot"), {QString()},
                                           {{QStringLiteral("interactive"), false}}, kShotMs);
  if (!answer.code && !answer.refused()) {
    failure_ = failure::kNoPortal;
    return false;
  }
  const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
  if (!answer.granted() || !uri.isLocalFile()) {
    failure_ = failure::kNoShot;
    return false;
  }
  const QString file = uri.toLocalFile();
  prShot.load(file);
  // The portal leaves its file to the caller.
  QFile::remove(file);
  return true;
}

std::optional<QPoint> PortalScreenshot::pointer() {
  // The screenshot tells no pointer: where Xwayland saw it last.
  if (const std::optional<x11::PointerState> state = x11::pointerState()) return QPoint(state->x, state->y);
  return std::nullopt;
}

}  // namespace vix::capture
