/*
 * Finds a server over UDP and carries out the client commands. INIT binds the socket, takes
 * LOCALIP and runs SERVERSCAN, which sends "SERVER:DETECT" to every host of the local /24. While
 * the scan or the answer window after it lasts, vUDP_DataArrival passes each reply through
 * answerAddress and stores the accepted address in vServerIP. MODULE_EXECUTE sends or saves a
 * screenshot through the toolbox, or opens and closes the live view. Every change ends in
 * INFOUPDATE, which reports the status line through onInfo and the live state through onSource.
 */
#include "screenserver/client/cClient.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdio>

#include "platform/forms/QtText.h"
#include "platform/httpserver/HttpServer.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "screenserver/app/cTools.h"
#include "screenserver/client/frm_AppClient.h"
#include "screenserver/shot/mdl_HTTP.h"
#include "suite/core/CoreGraphics.h"
#include "suite/core/CoreLists.h"
#include "suite/core/CoreString.h"
#include "suite/osd/OSDClient.h"
#include "suite/vixui/VixUI.h"

namespace vix::screenserver {

namespace {

const QByteArray kQuestion = QByteArrayLiteral("SERVER:DETECT");
const Text kTag = u"LUMSCREENSERVER";

// The fields of pText between the separators (at least one).
std::vector<Text> fieldsOf(const Text& pText, const Text& pSeparator) {
  CoreTextList list;
  list.split(pText, pSeparator);
  std::vector<Text> fields;
  // The list's items are numbered from 1.
  for (int32_t i = 1; i <= list.count(); ++i) fields.push_back(list.item(i));
  return fields;
}

// A port number 1 to 65535 written in decimal digits only; 0 otherwise.
int32_t portOf(const Text& pText) {
  // At most five digits. "8080" gives 8080; "99999" passes the digit check but is over 65535 and
  // gives 0; "+80" and "" give 0.
  if (pText.empty() || pText.size() > 5) return 0;
  int32_t port = 0;
  for (const char16_t c : pText) {
    if (c < u'0' || c > u'9') return 0;
    port = port * 10 + (c - u'0');
  }
  return port <= 65535 ? port : 0;
}

}  // namespace

std::shared_ptr<cClient> cClient::create(OmbrFramework& pOmbr, ClientOptions pOptions) {
  std::shared_ptr<cClient> client(new cClient(std::move(pOptions)));
  client->module_ = std::make_shared<OmbrModule>();
  client->module_->name = u"CLIENT";
  pOmbr.modules().add(client);
  return client;
}

cClient::cClient(ClientOptions pOptions) : options_(std::move(pOptions)) {}

cClient::~cClient() {
  if (live_) {
    // Unloading would report back to this module, which is going.
    frm_AppClient* live = live_.data();
    live_.clear();
    // Its timer is stopped, and deletion is left to the event loop.
    live->tmr_Poll->setEnabled(false);
    live->hide();
    live->deleteLater();
  }
}

void cClient::INIT() {
  vUDP = std::make_unique<QUdpSocket>();
  QObject::connect(vUDP.get(), &QUdpSocket::readyRead, vUDP.get(), [this] { vUDP_DataArrival(); });
  const QHostAddress address = options_.udpAddress.empty()
                                   ? QHostAddress(QHostAddress::AnyIPv4)
                                   : QHostAddress(QString::fromStdString(options_.udpAddress));
  // A failed bind is only logged; INIT still goes on to the scan.
  if (!vUDP->bind(address, options_.udpPort)) {
    std::fprintf(stderr, "LumScreenServer: UDP port %u: %s\n", static_cast<unsigned>(options_.udpPort),
                 vUDP->errorString().toUtf8().constData());
  }
  // With no configured address, LOCALIP is the machine's address; it decides which subnet is
  // scanned.
  LOCALIP =
      options_.udpAddress.empty() ? fromUtf8(httpserver::machineAddress()) : fromUtf8(options_.udpAddress);
  SERVERSCAN();
  INFOUPDATE();
}

// The bound port, which is the system's choice when port 0 was asked for; 0 before INIT.
uint16_t cClient::udpPort() const {
  return vUDP ? vUDP->localPort() : 0;
}

bool cClient::listening() const {
  // Answers count while any scan is running, or until the answer window after the last scan has
  // passed.
  return scanning_ > 0 || std::chrono::steady_clock::now() < answersUntil_;
}

cTools& cClient::hTools() {
  return options_.tools ? *options_.tools : cTools::instance();
}

void cClient::hNotice(int32_t pKind, bool pShown, int32_t pSeconds) {
  if (options_.notice) {
    options_.notice(pKind, pShown, pSeconds);
  } else {
    osdClient().notice(pKind, pShown, pSeconds);
  }
}

std::vector<Text> cClient::scanTargets(const Text& pLocalIp) {
  std::vector<Text> targets;
  if (!dottedIpv4(pLocalIp)) return targets;
  const Text prefix = core().text().beforeLast(pLocalIp, u".");
  for (int n = 1; n <= 254; ++n) targets.push_back(prefix + u"." + fromUtf8(std::to_string(n)));
  return targets;
}

bool cClient::dottedIpv4(const Text& pText) {
  const std::vector<Text> parts = fieldsOf(pText, u".");
  if (parts.size() != 4) return false;
  for (const Text& part : parts) {
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (const char16_t c : part) {
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c - u'0');
    }
    if (value > 255) return false;
  }
  return true;
}

Text cClient::answerAddress(const std::string& pDatagram, const Text& pSender) {
  const Text text = fromAnsi(pDatagram);
  if (text.empty() || text.find(u'|') == Text::npos) return {};
  const std::vector<Text> fields = fieldsOf(text, u"|");
  // Text holding a '|' splits into at least two fields, so fields[1] exists here.
  if (fields[0] != kTag || fields.size() < 2) return {};
  const Text& address = fields[1];
  if (!dottedIpv4(address) || address != pSender) return {};
  const int32_t port = fields.size() >= 4 ? portOf(fields[3]) : 0;
  if (port != 0 && port != 80) return address + u":" + fromUtf8(std::to_string(port));
  return address;
}

void cClient::SERVERSCAN() {
  if (!vUDP) return;
  // Answers are taken from the first question on until the window after the last one has
  // passed, also when a handler run between the questions throws.
  struct Scanning {
    cClient& client;
    explicit Scanning(cClient& pClient) : client(pClient) { ++client.scanning_; }
    ~Scanning() {
      --client.scanning_;
      client.answersUntil_ = std::chrono::steady_clock::now() + client.options_.answerWindow;
    }
  } scanning(*this);
  // pumpEvents after each datagram lets vUDP_DataArrival read answers while the scan is still
  // sending.
  for (const Text& target : scanTargets(LOCALIP)) {
    vUDP->writeDatagram(kQuestion, QHostAddress(toQString(target)), options_.serverUdpPort);
    pumpEvents();
  }
}

void cClient::vUDP_DataArrival() {
  while (vUDP && vUDP->hasPendingDatagrams()) {
    const QNetworkDatagram datagram = vUDP->receiveDatagram();
    // Datagrams are read even when not listening, so the queue drains; those outside the window
    // are dropped.
    if (!datagram.isValid() || !listening()) continue;
    bool isV4 = false;
    // IPv4-mapped IPv6 senders also convert; all other senders are skipped.
    const quint32 sender = datagram.senderAddress().toIPv4Address(&isV4);
    if (!isV4) continue;
    const QByteArray data = datagram.data();
    const Text address = answerAddress(std::string(data.constData(), static_cast<size_t>(data.size())),
                                       toText(QHostAddress(sender).toString()));
    if (address.empty()) continue;
    // The last accepted answer wins.
    vServerIP = address;
    INFOUPDATE();
  }
}

Text cClient::SERVERIP() {
  if (vServerIP.empty()) {
    // With no known server the user is asked, the field prefilled with the local prefix such as
    // "192.168.1". Input left at that prefix counts as none and starts a new scan instead, so the
    // result may be empty.
    const Text preset = core().text().beforeLast(LOCALIP, u".");
    const Text typed = vixUi().inputBox(
        u"Es wurde noch kein Server im Netzwerk erkannt. Geben Sie daher bitte die Adresse des Servers ein:",
        u"Server eingeben:", preset);
    vServerIP = mdl_HTTP::serverAddress(typed);
    if (vServerIP == preset) vServerIP.clear();
    if (!vServerIP.empty()) {
      INFOUPDATE();
    } else {
      SERVERSCAN();
    }
  }
  return vServerIP;
}

void cClient::SEND(const QImage& pPic) {
  std::string jpeg;
  try {
    // Quality 90; an encoder error leaves jpeg empty.
    jpeg = core().graphics().jpegBytes(pPic, 90);
  } catch (const VixError&) {
    // No picture to send: reported like any failed send below.
  }
  std::string answer;
  // An empty picture, a failed capture included, skips the upload and ends in the failure message.
  if (!jpeg.empty()) {
    // Notice 1 is shown around the upload with 30 as its seconds argument; notice 2 follows only
    // an exact "OK" reply.
    hNotice(1, true, 30);
    answer = mdl_HTTP::uploadData(u"http://" + SERVERIP() + u"/send", jpeg, u"lum-screenshot-sender.jpg",
                                  u"dat_File");
    hNotice(1, false, -1);
  }
  if (answer == "OK") {
    hNotice(2, true, -1);
  } else {
    vixUi().message(u"Bildschirm konnte nicht gesendet werden!", u"");
  }
}

void cClient::MODULE_EXECUTE(OmbrFramework&, bool& rDone, Variant&, const Text& pCmd, cls_PropertyList&,
                             const Variant&) {
  rDone = true;
  if (pCmd == u"SEND") {
    // SERVERIP may prompt, and with no address nothing is captured or sent.
    if (!SERVERIP().empty()) {
      const std::optional<QImage> shot = hTools().SCREENSHOT(true);
      SEND(shot ? *shot : QImage());
      // A screen that could not be seen says so in the status line.
      INFOUPDATE();
    }
  } else if (pCmd == u"SAVE") {
    const std::optional<QImage> shot = hTools().SCREENSHOT(true);
    if (shot) hTools().SAVE(*shot, {});
    INFOUPDATE();
  } else if (pCmd == u"SOURCE") {
    // SOURCE toggles on ACTIVE: while active the live view is unloaded, otherwise a new one is
    // opened.
    if (ACTIVE) {
      if (live_) live_->unload();
    } else {
      // A closed window is not loaded again: every opening gets a new one.
      if (live_) live_->deleteLater();
      live_ = new frm_AppClient(*this);
      // Not deleted on close, so live_ stays valid until the next opening replaces it.
      live_->setAttribute(Qt::WA_DeleteOnClose, false);
      try {
        live_->showWindow();
      } catch (const VixError&) {
        // Showing the live view may fail; the status line below still tells the truth.
      }
    }
    INFOUPDATE();
  } else {
    rDone = false;
  }
}

void cClient::INFOUPDATE() {
  // onSource fires only when ACTIVE changed since the last update.
  if (ACTIVE != shownActive_) {
    shownActive_ = ACTIVE;
    if (onSource) onSource(ACTIVE);
  }
  const Text first = vServerIP.empty() ? Text(u"Nicht verbunden") : u"Verbunden mit " + vServerIP;
  const Text second = ACTIVE ? Text(u"Live-Bild") : Text(u"Keine Übertragung");
  Text line = first + u" | " + second;
  if (!hTools().failure().empty()) line += u" | Bildschirmaufnahme fehlgeschlagen: " + hTools().failure();
  // onInfo fires only when the line changed.
  if (line == info_) return;
  info_ = line;
  if (onInfo) onInfo(info_);
}

frm_AppClient* cClient::liveView() const {
  // Only a visible live view counts.
  return live_ && live_->isVisible() ? live_.data() : nullptr;
}

}  // namespace vix::screenserver
