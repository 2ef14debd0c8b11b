// One call of the desktop portal that answers through a Request object: the call is made,
// and its Response signal awaited for a bounded time while the event loop runs.
//
// The handle token is chosen before the call so that the signal is subscribed before the
// portal can send it.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class QEventLoop;

namespace vix::capture {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct PortalAnswer {
  // 0 granted, 1 cancelled by the user, 2 refused or failed; nullopt when the call failed or
  // no answer came in time.
  std::optional<uint> code;
  QVariantMap results;
  // The portal's own D-Bus error for the call itself (org.freedesktop.portal.Error.*, as for
  // an option it does not accept), empty when it took the call or only the bus answered.
  QString error;

  bool granted() const { return code == 0u; }
  // The portal is there and said no, through its Response or an error.
  bool refused() const { return (code && *code != 0) || !error.isEmpty(); }
};

class PortalRequest : public QObject {
  Q_OBJECT

 public:
  explicit PortalRequest(QDBusConnection pBus);

  // Calls pMethod of pInterface with pArguments followed by the options (with a fresh
  // handle_token) and waits up to pTimeoutMs for the Response.
  PortalAnswer call(const QString& pInterface, const QString& pMethod, QVariantList pArguments,
                    QVariantMap pOptions, int pTimeoutMs);

  // A fresh token for handle_token and session_handle_token.
  static QString token();

 private slots:
  void onResponse(uint pCode, const QVariantMap& pResults);

 private:
  QDBusConnection bus_;
  std::optional<uint> code_;
  QVariantMap results_;
  QEventLoop* waiting_ = nullptr;  // the loop that awaits the Response, ended by it
};

// The value of a portal interface's "version" property, 0 when the portal lacks it.
uint portalVersion(QDBusConnection& prBus, const QString& pInterface);
// A property of a portal interface as an unsigned number, 0 when missing.
uint portalProperty(QDBusConnection& prBus, const QString& pInterface, const QString& pName);

}  // namespace vix::capture
