#include "platform/capture/PortalRequest.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include <atomic>

namespace vix::capture {

PortalRequest::PortalRequest(QDBusConnection pBus) : bus_(std::move(pBus)) {}

QString PortalRequest::token() {
  static std::atomic<unsigned> counter{0};
  return QStringLiteral("vix%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

void PortalRequest::onResponse(uint pCode, const QVariantMap& pResults) {
  code_ = pCode;
  results_ = pResults;
  if (waiting_) waiting_->quit();
}

PortalAnswer PortalRequest::call(const QString& pInterface, const QString& pMethod, QVariantList pArguments,
                                 QVariantMap pOptions, int pTimeoutMs) {
  PortalAnswer answer;
  if (!bus_.isConnected()) return answer;
  const QString handle = token();
  pOptions.insert(QStringLiteral("handle_token"), handle);
  // The request's path is the caller's unique name without its colon, dots as underscores.
  QString sender = bus_.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handle);
  code_.reset();
  results_.clear();
  bus_.connect(QString::fromLatin1(kPortalService), path, QStringLiteral("org.freedesktop.portal.Request"),
               QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));

  QDBusMessage message = QDBusMessage::createMethodCall(
      QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath), pInterface, pMethod);
  pArguments.append(pOptions);
  message.setArguments(pArguments);
  const QDBusMessage reply = bus_.call(message, QDBus::Block, pTimeoutMs);
  if (reply.type() != QDBusMessage::ErrorMessage) {
    // The answer comes as a signal, which only a running event loop delivers; it ends the
    // loop at once, so that no capture waits for a polling tick.
    QEventLoop loop;
    QTimer::singleShot(pTimeoutMs, &loop, &QEventLoop::quit);
    waiting_ = &loop;
    if (!code_) loop.exec();
    waiting_ = nullptr;
    answer.code = code_;
    answer.results = results_;
  } else if (reply.errorName().startsWith(QLatin1String("org.freedesktop.portal.Error."))) {
    // The portal's own refusal of the call; the bus's errors (no portal, no answer in time)
    // leave the answer empty.
    answer.error = reply.errorName();
  }
  bus_.disconnect(QString::fromLatin1(kPortalService), path, QStringLiteral("org.freedesktop.portal.Request"),
                  QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
  return answer;
}

uint portalProperty(QDBusConnection& prBus, const QString& pInterface, const QString& pName) {
  if (!prBus.isConnected()) return 0;
  QDBusMessage message = QDBusMessage::createMethodCall(
      QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  message.setArguments({pInterface, pName});
  const QDBusMessage reply = prBus.call(message, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  return reply.arguments().first().value<QDBusVariant>().variant().toUInt();
}

uint portalVersion(QDBusConnection& prBus, const QString& pInterface) {
  return portalProperty(prBus, pInterface, QStringLiteral("version"));
}

}  // namespace vix::capture
