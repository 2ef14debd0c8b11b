/*
 * create builds a module named "CLIENT" and adds it to pOmbr's module list. The other methods do
 * nothing: MODULE_EXECUTE leaves every command unhandled, SERVERIP returns the stored address and
 * LIVEVIEW gives null.
 */
#include "screenserver/cClient.h"

#include <QUdpSocket>

namespace vix {

std::shared_ptr<cClient> cClient::create(cls_Ombr& pOmbr, cClientOptions pOptions) {
  // The constructor is private, so std::make_shared cannot reach it.
  std::shared_ptr<cClient> client(new cClient(std::move(pOptions)));
  client->module_ = std::make_shared<cls_OmbrModule>();
  client->module_->NAME = u"CLIENT";
  pOmbr.MODULES().ADD(client);
  return client;
}

cClient::cClient(cClientOptions pOptions) : options_(std::move(pOptions)) {}
cClient::~cClient() = default;

void cClient::INIT() {}
void cClient::SEND(const QImage&) {}
void cClient::MODULE_EXECUTE(cls_Ombr&, bool& rDone, Variant&, const Text&, cls_PropertyList&,
                             const Variant&) {
  rDone = false;
}
Text cClient::SERVERIP() {
  return vServerIP;
}
void cClient::SERVERSCAN() {}
void cClient::INFOUPDATE() {}
void cClient::vUDP_DataArrival() {}
frm_AppClient* cClient::LIVEVIEW() const {
  return nullptr;
}

}  // namespace vix
