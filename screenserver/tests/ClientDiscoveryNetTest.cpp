// Discovery between two server modules on 127.0.0.2 and 127.0.0.3 and a client on 127.0.0.57,
// inside a private network namespace: the client's scan of 127.0.0.1 to 127.0.0.254 finds
// both, the later answer wins, a host that answers in another's name is not believed, and the
// send reaches the server that won.
#include <gtest/gtest.h>

#include <filesystem>

#include "screenserver/tests/ClientFixture.h"
#include "suite/core/CoreGraphics.h"
#include "testing/NetNamespace.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

class ClientDiscoveryNet : public ClientSandbox {
 protected:
  std::shared_ptr<cServer> serverOn(const char* pAddress) {
    ServerOptions options = loopbackOptions();
    options.udpPort = 4950;
    options.udpAddress = pAddress;
    options.httpAddress = pAddress;
    auto server = cServer::create(ombr_, options);
    server->INIT();
    return server;
  }
};

}  // namespace

TEST_F(ClientDiscoveryNet, FoundInsidePrivateNetworkNamespace) {
  if (insideNamespace()) GTEST_SKIP() << "the outer half";
  EXPECT_EQ(runInsideNamespace({u"--gtest_filter=ClientDiscoveryNet.Inside"}), 0);
}

// Runs only inside the namespace that the test above makes.
TEST_F(ClientDiscoveryNet, Inside) {
  if (!insideNamespace()) GTEST_SKIP() << "part of FoundInsidePrivateNetworkNamespace";
  ASSERT_TRUE(loopbackUp());
  storeLong("Port", 0);
  auto second = serverOn("127.0.0.2");
  auto third = serverOn("127.0.0.3");
  ASSERT_EQ(second->udpPort(), 4950);
  ASSERT_EQ(third->udpPort(), 4950);
  ASSERT_TRUE(third->vServer && third->vServer->listening());
  // A host that answers in the name of the second server, asked after both.
  FakeDiscovery liar("127.0.0.9", 4950, "LUMSCREENSERVER|127.0.0.2|X|80|4950|1.0.36|");
  ASSERT_TRUE(liar.bound());

  ClientOptions options = clientOptions(4950);
  options.udpPort = 4951;
  options.udpAddress = "127.0.0.57";
  cClient& client = startClient(options);
  EXPECT_EQ(client.LOCALIP, u"127.0.0.57");
  const Text winner = u"127.0.0.3:" + fromUtf8(std::to_string(third->vServer->port()));
  EXPECT_TRUE(settle([&] {
    return liar.questions == 1 && client.infoText() == u"Verbunden mit " + winner + u" | Keine Übertragung";
  })) << toUtf8(client.infoText());
  waitFor(std::chrono::milliseconds(200));
  EXPECT_EQ(client.SERVERIP(), winner);

  QImage shot(48, 32, QImage::Format_RGB32);
  shot.fill(Qt::magenta);
  client.SEND(shot);
  EXPECT_EQ(std::get<0>(notices_.back()), 2);
  EXPECT_EQ(ServerProbe(*third).clientList().count(), 1);
  EXPECT_EQ(ServerProbe(*second).clientList().count(), 0);
  // Stored under the address the upload's connection came from, whichever loopback one that is.
  std::vector<std::string> stored;
  for (const auto& entry : std::filesystem::directory_iterator(root("web/ScreenServer/Clients")))
    stored.push_back(readFile(entry.path().string()));
  EXPECT_EQ(stored, std::vector<std::string>{core().graphics().jpegBytes(shot, 90)});
  client_.reset();
  second.reset();
  third.reset();
}
