// The module "CLIENT" of LumScreenServer's client mode: finds a server by the discovery scan,
// knows its address, sends and saves screenshots and opens or closes the live view.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"
#include "suite/ombr/cls_Ombr.h"
#include "suite/ombr/cls_OmbrModule.h"
#include "suite/ombr/cls_OmbrModuleInterface.h"

class QUdpSocket;

namespace vix {

class cTools;
class frm_AppClient;

// What the program around the module hands it.
struct cClientOptions {
  uint16_t udpPort = 4951;        // the client's own discovery port (tests: 0, a free one)
  uint16_t serverUdpPort = 4950;  // where the question goes
  std::string udpAddress;         // empty: every IPv4 address
  cTools* tools = nullptr;        // none: cTools::instance()
};

class cClient : public cls_OmbrModuleInterface, public std::enable_shared_from_this<cClient> {
 public:
  // A new module added to pOmbr's module list under the name "CLIENT".
  static std::shared_ptr<cClient> create(cls_Ombr& pOmbr, cClientOptions pOptions = {});
  ~cClient() override;
  cClient(const cClient&) = delete;
  cClient& operator=(const cClient&) = delete;

  bool ACTIVE = false;
  Text LOCALIP;

  std::shared_ptr<cls_OmbrModule> MODULE() override { return module_; }

  void INIT();
  void SEND(const QImage& pPic);
  void MODULE_EXECUTE(cls_Ombr& pOmbr, bool& rDone, Variant& rValue, const Text& pCmd,
                      cls_PropertyList& pParameters, const Variant& pFlags) override;
  Text SERVERIP();
  void SERVERSCAN();
  void INFOUPDATE();
  void vUDP_DataArrival();

  // The status line as last shown, and where it goes: the toolbar's label lab_Info.
  const Text& INFOTEXT() const { return vInfo; }
  std::function<void(const Text&)> onInfo;
  // The toolbar's "SOURCE" button: pressed while the live view is open (set and redrawn).
  std::function<void(bool)> onSource;

  // The live view while it is loaded; none otherwise.
  frm_AppClient* LIVEVIEW() const;

 private:
  explicit cClient(cClientOptions pOptions);

  cClientOptions options_;
  std::shared_ptr<cls_OmbrModule> module_;
  std::unique_ptr<QUdpSocket> vUDP;
  Text vServerIP;
  Text vInfo;
};

}  // namespace vix
