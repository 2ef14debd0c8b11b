// A sandbox for the client module on top of the server's: the client bound to a loopback
// address, its notices and status lines recorded, and a stand-in discovery server (a UDP socket
// on a loopback address that counts the questions and answers them as told).
#pragma once

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/Pump.h"
#include "screenserver/client/cClient.h"
#include "screenserver/tests/ServerFixture.h"

namespace vix::testing {
using namespace vix::screenserver;

// Answers "SERVER:DETECT" with pAnswer (nothing when empty) and counts every datagram.
class FakeDiscovery {
 public:
  FakeDiscovery(const char* pAddress, uint16_t pPort, std::string pAnswer) : answer_(std::move(pAnswer)) {
    bound_ = socket_.bind(QHostAddress(QString::fromLatin1(pAddress)), pPort);
    QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] {
      while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        ++datagrams;
        if (datagram.data() != "SERVER:DETECT") continue;
        ++questions;
        if (!answer_.empty())
          socket_.writeDatagram(QByteArray::fromStdString(answer_), datagram.senderAddress(),
                                static_cast<quint16>(datagram.senderPort()));
      }
    });
  }
  bool bound() const { return bound_; }
  uint16_t port() const { return socket_.localPort(); }
  // Sends pText to the client without a question.
  void tell(const std::string& pText, uint16_t pClientPort, const char* pClientAddress = "127.0.0.1") {
    socket_.writeDatagram(QByteArray::fromStdString(pText), QHostAddress(QString::fromLatin1(pClientAddress)),
                          pClientPort);
  }

  int questions = 0;
  int datagrams = 0;

 private:
  QUdpSocket socket_;
  std::string answer_;
  bool bound_ = false;
};

class ClientSandbox : public ServerSandbox {
 protected:
  void TearDown() override {
    client_.reset();
    pumpEvents();
    ServerSandbox::TearDown();
  }

  // The options of a client bound to 127.0.0.1 on a free port that asks pServerPort.
  ClientOptions clientOptions(uint16_t pServerPort) {
    ClientOptions options;
    options.udpPort = 0;
    options.udpAddress = "127.0.0.1";
    options.serverUdpPort = pServerPort;
    options.notice = [this](int32_t pKind, bool pShown, int32_t pSeconds) {
      notices_.emplace_back(pKind, pShown, pSeconds);
    };
    return options;
  }

  // The client made (hooks wired) but not started.
  cClient& makeClient(ClientOptions pOptions) {
    client_ = cClient::create(ombr_, std::move(pOptions));
    client_->onInfo = [this](const Text& pLine) { infos_.push_back(pLine); };
    client_->onSource = [this](bool pPressed) { sources_.push_back(pPressed); };
    return *client_;
  }
  cClient& startClient(ClientOptions pOptions) {
    cClient& client = makeClient(std::move(pOptions));
    client.INIT();
    return client;
  }

  // Lets events run until pDone holds (at most two seconds).
  bool settle(const std::function<bool()>& pDone) {
    return waitFor(std::chrono::seconds(2), pDone, std::chrono::milliseconds(1));
  }

  std::shared_ptr<cClient> client_;
  std::vector<std::tuple<int32_t, bool, int32_t>> notices_;
  std::vector<Text> infos_;
  std::vector<bool> sources_;
};

}  // namespace vix::testing
