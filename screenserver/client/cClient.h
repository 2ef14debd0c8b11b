// The module "CLIENT" of LumScreenServer's client mode: finds a server by the discovery scan,
// knows its address, sends and saves screenshots and opens or closes the live view.
//
// Chosen where the suite leaves it open, or where this build differs:
// - The holder form becomes a plain QUdpSocket, unconnected, so the "port unreachable" answers
//   of hosts without a server are no errors. LOCALIP is the machine's first non-loopback IPv4
//   address (127.0.0.1 when there is none), or the address the socket is bound to when
//   ClientOptions.udpAddress is set.
// - A discovery answer is taken only while a scan waits for answers (from its start until
//   answerWindow after its last question), only when its second field is a dotted IPv4 address
//   and only when that address is the one the datagram came from; otherwise any host of the
//   network could have every client's screenshots and live view sent to itself. When the
//   answer's fourth field is a port other than 80, the address becomes "ADDRESS:PORT" (our
//   servers name their real web port there).
// - A typed server address is cleaned as LumScreenClient cleans its address
//   (mdl_HTTP::serverAddress); the preset accepted unchanged still counts as no answer.
// - SEND encodes the picture as JPEG quality 90 in memory and uploads those bytes under the
//   name "lum-screenshot-sender.jpg"; no temporary files. A picture that cannot be encoded
//   (none was taken) is a failed send.
// - The status line goes to onInfo and the "SOURCE" button's pressed state to onSource; the
//   program wires both to the toolbar before INIT.
// - A command word other than "SEND", "SAVE" and "SOURCE" is answered with rDone False.
#pragma once

#include <QImage>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"
#include "suite/ombr/OmbrFramework.h"
#include "suite/ombr/OmbrModule.h"
#include "suite/ombr/cls_OmbrModuleInterface.h"

class QUdpSocket;

namespace vix::screenserver {

class cTools;
class frm_AppClient;

// What the program around the module hands it.
struct ClientOptions {
  uint16_t udpPort = 4951;        // the client's own discovery port (tests: 0, a free one)
  uint16_t serverUdpPort = 4950;  // where the question goes
  std::string udpAddress;         // empty: every IPv4 address
  cTools* tools = nullptr;        // none: cTools::instance()
  // How long after a scan's last question its answers are still taken.
  std::chrono::milliseconds answerWindow{std::chrono::seconds(3)};
  // Shows or withdraws an OSD notice (kind, shown, seconds); empty: osdClient().notice.
  std::function<void(int32_t, bool, int32_t)> notice;
};

class cClient : public cls_OmbrModuleInterface, public std::enable_shared_from_this<cClient> {
 public:
  // A new module added to pOmbr's module list under the name "CLIENT".
  static std::shared_ptr<cClient> create(OmbrFramework& pOmbr, ClientOptions pOptions = {});
  ~cClient() override;
  cClient(const cClient&) = delete;
  cClient& operator=(const cClient&) = delete;

  bool ACTIVE = false;
  Text LOCALIP;

  std::shared_ptr<OmbrModule> MODULE() override { return module_; }

  void INIT();
  void SEND(const QImage& pPic);
  void MODULE_EXECUTE(OmbrFramework& pOmbr, bool& rDone, Variant& rValue, const Text& pCmd,
                      cls_PropertyList& pParameters, const Variant& pFlags) override;
  Text SERVERIP();
  void SERVERSCAN();
  void INFOUPDATE();
  void vUDP_DataArrival();

  // The status line as last shown, and where it goes: the toolbar's label lab_Info.
  const Text& infoText() const { return info_; }
  std::function<void(const Text&)> onInfo;
  // The toolbar's "SOURCE" button: pressed while the live view is open (set and redrawn).
  std::function<void(bool)> onSource;

  // The live view while it is loaded; none otherwise.
  frm_AppClient* liveView() const;

  // The hosts one scan asks, in order: 1 to 254 of pLocalIp's /24 ("10.1.2.3" asks
  // "10.1.2.1" to "10.1.2.254"); none when pLocalIp is no dotted IPv4 address.
  static std::vector<Text> scanTargets(const Text& pLocalIp);
  // The server address an answer from pSender gives, or empty when the answer is not taken
  // (the time window aside).
  static Text answerAddress(const std::string& pDatagram, const Text& pSender);
  // True for four decimal numbers 0 to 255 joined by ".".
  static bool dottedIpv4(const Text& pText);

  // The discovery socket's port (0 while not bound); true while answers are taken.
  uint16_t udpPort() const;
  bool listening() const;

 private:
  explicit cClient(ClientOptions pOptions);
  cTools& hTools();
  void hNotice(int32_t pKind, bool pShown, int32_t pSeconds);

  ClientOptions options_;
  std::shared_ptr<OmbrModule> module_;
  std::unique_ptr<QUdpSocket> vUDP;
  Text vServerIP;
  Text info_;
  bool shownActive_ = false;
  int32_t scanning_ = 0;
  std::chrono::steady_clock::time_point answersUntil_{};
  QPointer<frm_AppClient> live_;
};

}  // namespace vix::screenserver
