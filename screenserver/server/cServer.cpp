/*
 * Runs the server module. INIT builds the timer, the capture, the discovery socket, the folders
 * and the web server in that order, and the capture timer then drives each tick. A tick captures
 * into the shared settings, refreshes the status line and recounts the active clients from the
 * client list. The request and UDP handlers answer in between on the same event loop.
 * ServerSettings is the shared state: many members are references into it, so the capture reads
 * mode, monitor and folders as they stand. The registry keeps the settings between runs.
 */
#include "screenserver/server/cServer.h"
#include "screenserver/server/UploadStore.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdio>
#include <cstdlib>

#include "corelib/cls_Registry.h"
#include "platform/forms/Timer.h"
#include "platform/runtime/Locale.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/server/ServerStatus.h"
#include "screenserver/server/frm_AppTest.h"
#include "screenserver/shot/ServerShot.h"
#include "suite/core/CoreApp.h"
#include "suite/core/CoreDisplay.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreRegistry.h"
#include "suite/core/CoreString.h"
#include "suite/core/CoreSystem.h"
#include "version.h"

namespace vix::screenserver {

namespace {

// The registry key under HKEY_CURRENT_USER that holds every setting read and stored here.
const Text kConfig = u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\";

int32_t clamped(int32_t pValue, int32_t pLow, int32_t pHigh) {
  return pValue < pLow ? pLow : (pValue > pHigh ? pHigh : pValue);
}

// A byte text of the core object (one ANSI character a byte) as bytes.
std::string bytesOf(const Text& pText) {
  // The core object keeps binary files as one character a byte, so toAnsi gives the original bytes
  // back.
  return toAnsi(pText);
}

// A developer folder setting (Windows or native form), with a trailing backslash.
Text developerFolder(const char* pVariable, const char* pDefault) {
  const char* value = std::getenv(pVariable);
  // An unset or empty variable falls back to the default; either path form is accepted and
  // normalized with a trailing backslash.
  const Text folder = winpath::acceptPath(fromUtf8(value && *value ? value : pDefault));
  return core().text().pathNorm(folder);
}

}  // namespace

std::shared_ptr<cServer> cServer::create(OmbrFramework& pOmbr, ServerOptions pOptions) {
  // The constructor is private, so modules come only from here, already added to the framework's
  // list.
  std::shared_ptr<cServer> server(new cServer(std::move(pOptions)));
  pOmbr.modules().add(server);
  return server;
}

cServer::cServer(ServerOptions pOptions)
    : options_(std::move(pOptions)), module_(std::make_shared<OmbrModule>()) {
  module_->name = u"SERVER";
  module_->tag = u"APP";
  settings_.noWeb = hNoWeb();
}

cServer::~cServer() {
  // The timer is stopped first so that no tick runs while the test window and the web server go
  // down.
  if (vTimer) vTimer->setEnabled(false);
  if (test_) test_->unload();
  DEINIT();
}

void cServer::INIT() {
  vTimer = std::make_unique<forms::Timer>();
  // The timer stays off until INIT has built everything a tick reads.
  vTimer->setEnabled(false);
  QObject::connect(vTimer.get(), &forms::Timer::tick, vTimer.get(), [this] { vTimer_Timer(); });
  shot_ = std::make_unique<screenserver::ServerShot>();
  vUDP = std::make_unique<QUdpSocket>();
  QObject::connect(vUDP.get(), &QUdpSocket::readyRead, vUDP.get(), [this] { vUDP_DataArrival(); });

  const QHostAddress udpAddress = options_.udpAddress.empty()
                                      ? QHostAddress(QHostAddress::AnyIPv4)
                                      : QHostAddress(QString::fromStdString(options_.udpAddress));
  // A failed bind is only written to standard error; the rest of INIT goes on.
  if (!vUDP->bind(udpAddress, options_.udpPort)) {
    std::fprintf(stderr, "LumScreenServer: UDP port %u: %s\n", static_cast<unsigned>(options_.udpPort),
                 vUDP->errorString().toUtf8().constData());
  }

  // The settings must be read before the web server starts, since port_ comes from them.
  hSettingsRead();

  if (options_.developer) {
    const Text first = developerFolder("VIX_SCREENSERVER_DEV_ROOT1", "J:\\Projekte\\LumScreenServer\\");
    // The first developer folder is used only when its Web folder exists; otherwise the second one
    // is taken without a check.
    vRoot = core().files().isPath(first + u"Web\\")
                ? first
                : developerFolder("VIX_SCREENSERVER_DEV_ROOT2", "C:\\Projekte\\LumScreenServer\\");
  } else {
    vRoot = core().text().pathNorm(winpath::currentFolder());
  }
  vWebRoot = vRoot + u"web\\";
  core().files().makeDir(vWebRoot);

  vBlackoutJPEG = bytesOf(core().files().readBinary(vRoot + u"gfx\\blackout.jpg"));
  vLogoJPEG = bytesOf(core().files().readBinary(vRoot + u"gfx\\logo.jpg"));

  WEBBUILD();

  if (!hNoWeb()) {
    vServer = std::make_unique<httpserver::Server>(
        [this](const httpserver::Request& pRequest, httpserver::Answer& prAnswer) {
          vServer_DATAREQUEST3(pRequest, prAnswer);
        },
        options_.httpSettings);
    // A port_ of 0 lets the system choose; hHttpPort then reports the port actually bound.
    if (!vServer->start(static_cast<uint16_t>(port_), options_.httpAddress)) {
      serverError_ = fromUtf8(vServer->lastError());
      std::fprintf(stderr, "LumScreenServer: %s\n", vServer->lastError().c_str());
    }
  }

  // Runs after the timer exists so the interval reaches it, and stores the clamped values back.
  hSettingsApply();
  MODE(0);
  vTimer->setEnabled(true);
}

void cServer::hSettingsRead() {
  auto& registry = core().registry();
  // Each value is clamped on read, so a stored Clients of 500 becomes 100, and later divisions by
  // clients or bandwidth never see zero.
  vClients = clamped(registry.readLong(HKEY_CURRENT_USER, kConfig + u"Clients", 40), 5, 100);
  vBandwidth = clamped(registry.readLong(HKEY_CURRENT_USER, kConfig + u"Bandwidth", 30), 1, 100);
  vCursor = registry.readBool(HKEY_CURRENT_USER, kConfig + u"Cursor", true);
  vQuality = clamped(registry.readLong(HKEY_CURRENT_USER, kConfig + u"Quality", 1), 0, 2);
  vInterval = clamped(registry.readLong(HKEY_CURRENT_USER, kConfig + u"Interval", 1), 1, 5);
  vMonitor = clamped(registry.readLong(HKEY_CURRENT_USER, kConfig + u"Monitor", 0), 0, 1);
  port_ = registry.readLong(HKEY_CURRENT_USER, kConfig + u"Port", 80);
  // Only ports outside 0-65535 fall back to 80; 0 stays and asks the system for a free port.
  if (port_ < 0 || port_ > 65535) port_ = 80;
}

void cServer::hSettingsStore() {
  auto& registry = core().registry();
  registry.storeBool(HKEY_CURRENT_USER, kConfig + u"Cursor", vCursor);
  registry.storeLong(HKEY_CURRENT_USER, kConfig + u"Quality", vQuality);
  registry.storeLong(HKEY_CURRENT_USER, kConfig + u"Interval", vInterval);
  registry.storeLong(HKEY_CURRENT_USER, kConfig + u"Monitor", vMonitor);
  registry.storeLong(HKEY_CURRENT_USER, kConfig + u"Clients", vClients);
  registry.storeLong(HKEY_CURRENT_USER, kConfig + u"Bandwidth", vBandwidth);
  registry.storeLong(HKEY_CURRENT_USER, kConfig + u"Port", port_);
}

void cServer::hSettingsApply() {
  const CoreMonitors monitors = core().display().monitors();
  vMon = monitors.primary();
  if (vMonitor != 0) {
    // Monitor indexes run from 1 to count; the first monitor that is not the primary is taken, and
    // with only one monitor the primary stays.
    for (int32_t i = 1; i <= monitors.count(); ++i) {
      const MonitorRef monitor = monitors.item(i);
      if (monitor && !monitor->primary()) {
        vMon = monitor;
        break;
      }
    }
  }
  if (vMon) vMon->unit(kUnitPixels);
  hSettingsStore();
  // The interval setting is in seconds and the timer takes milliseconds: 2 becomes 2000.
  if (vTimer) vTimer->setInterval(vInterval * 1000);
}

bool cServer::hNoWeb() const {
  // Matched case-insensitively anywhere in the command line, so "/noweb" counts too.
  return upper(options_.commandLine).find(u"/NOWEB") != Text::npos;
}

int32_t cServer::hHttpPort() const {
  // While the server is listening, its bound port is the one reported; it differs from port_ when
  // port_ was 0.
  if (vServer && vServer->listening()) return vServer->port();
  return port_;
}

std::string cServer::hHttpAddress() const {
  if (vServer && vServer->listening()) return vServer->address();
  return options_.httpAddress.empty() ? httpserver::machineAddress() : options_.httpAddress;
}

uint16_t cServer::udpPort() const {
  return vUDP ? vUDP->localPort() : 0;
}

void cServer::MODE(int32_t pNew) {
  if (pNew == vMode) return;
  // Leaving mode 6 unloads the test window; any other change of mode only stores the number.
  if (vMode == 6 && test_) test_->unload();
  vMode = pNew;
  if (pNew != 6) return;
  // The test window is made the first time mode 6 is entered and kept for later.
  if (!test_) test_ = std::make_unique<frm_AppTest>();
  const CoreMonitors monitors = core().display().monitors();
  MonitorRef monitor =
      toolbarWindow ? monitors.fromWindow(toolbarWindow, kMonitorNearest) : monitors.primary();
  std::optional<frm_AppTest::WebAddress> web;
  // The test window gets the web address only while the server listens.
  if (vServer && vServer->listening())
    web = frm_AppTest::WebAddress{fromUtf8(vServer->address()), vServer->port()};
  test_->showWindow(monitor, web);
}

frm_AppTest* cServer::testWindow() const {
  return test_ && test_->isVisible() ? test_.get() : nullptr;
}

Text cServer::MODETEXT() const {
  switch (vMode) {
    case 0:
      return u"Logo";
    case 1:
      return u"Schwarz";
    case 2:
      return u"Mein Bild";
    case 3:
      return u"Pause";
    case 4:
      return u"Client";
    case 5:
      return u"Mirror";
    default:
      // Mode 6 and any unknown mode have no display name.
      return u"";
  }
}

void cServer::SCREENSHOT() {
  if (!shot_) return;
  // A port of 0 tells the capture that no web server is listening.
  settings_.serverPort = vServer && vServer->listening() ? vServer->port() : 0;
  vShotJPEG = shot_->SCREENSHOT(settings_);
}

void cServer::vTimer_Timer() {
  // The timer is off while the tick works, so a slow capture does not let ticks pile up.
  vTimer->setEnabled(false);
  SCREENSHOT();
  // INFOUPDATE runs before the period is measured, so the status shows the length and counts from
  // the tick before.
  INFOUPDATE();
  const double seconds = core().time().seconds();
  if (vPeriodStart == 0) vPeriodStart = seconds;
  vPeriodLength = seconds - vPeriodStart;
  // Once a second or more has passed, the counters restart, while the length keeps the measured
  // value for the next status line.
  if (vPeriodLength >= 1) {
    vImageCount = 0;
    vByteCount = 0;
    vPeriodStart = seconds;
  }
  vActiveCount = 0;
  // A client counts as active when seen within three refresh times: 2083 ms gives 6.249 s, about
  // 0.0000723 days, compared with differences of date serials.
  const float limit = static_cast<float>(CLIENTTIME() / 1000.0 * 3);
  const double limitDays = static_cast<double>(limit) / 24 / 60 / 60;
  const double now = screenserver::localNowSerial();
  for (const auto& entry : vClientList.entries()) {
    if (now - entry.second < limitDays) ++vActiveCount;
  }
  vTimer->setEnabled(true);
}

void cServer::INFOUPDATE() {
  screenserver::StatusParts parts;
  parts.address = fromUtf8(hHttpAddress());
  parts.modeText = MODETEXT();
  parts.active = vActiveCount;
  parts.total = vClientList.count();
  parts.images = vImageCount;
  parts.bytes = vByteCount;
  parts.periodLength = vPeriodLength;
  parts.serverError = serverError_;
  if (shot_) parts.captureError = shot_->captureFailure();
  if (shot_) parts.captureNotice = shot_->captureNotice();
  const Text line = screenserver::statusLine(parts);
  // onInfo runs only when the text changes.
  if (line == info_) return;
  info_ = line;
  if (onInfo) onInfo(info_);
}

void cServer::DEINIT() {
  if (vServer) vServer->stop();
}

std::optional<std::string> cServer::discoveryAnswer(std::string_view pDatagram,
                                                    const std::string& pOwnAddress, const Text& pComputer,
                                                    int32_t pHttpPort) {
  // Only the exact datagram text is answered; anything else, including trailing bytes, gets no
  // reply.
  if (pDatagram != "SERVER:DETECT") return std::nullopt;
  const Text answer = u"LUMSCREENSERVER|" + fromUtf8(pOwnAddress) + u"|" + pComputer + u"|" +
                      formatInteger(pHttpPort) + u"|4950|" + formatInteger(VIX_VERSION_MAJOR) + u"." +
                      formatInteger(VIX_VERSION_MINOR) + u"." + formatInteger(VIX_VERSION_PATCH) + u"|";
  return toAnsi(answer);
}

void cServer::vUDP_DataArrival() {
  // All pending datagrams are read in one call; invalid ones and anything that is not the question
  // are skipped.
  while (vUDP && vUDP->hasPendingDatagrams()) {
    const QNetworkDatagram datagram = vUDP->receiveDatagram();
    if (!datagram.isValid()) continue;
    const QByteArray data = datagram.data();
    // A socket bound to one address answers with that address: the clients take an answer only
    // from the address it names.
    const std::string own = options_.udpAddress.empty() ? httpserver::machineAddress() : options_.udpAddress;
    const std::optional<std::string> bytes =
        discoveryAnswer(std::string_view(data.constData(), static_cast<size_t>(data.size())), own,
                        core().machine().computer(), hHttpPort());
    if (!bytes) continue;
    // The answer goes back to the sender's own address and port.
    vUDP->writeDatagram(bytes->data(), static_cast<qint64>(bytes->size()), datagram.senderAddress(),
                        static_cast<quint16>(datagram.senderPort()));
  }
}

}  // namespace vix::screenserver
