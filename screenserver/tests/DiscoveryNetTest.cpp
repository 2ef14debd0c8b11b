// The discovery answer, asked inside a private network namespace (unshare -rn) where the
// only network is the loopback one and every address used lies in 127.0.0.0/24: the exact
// question is answered on port 4950, every other datagram is dropped, and a scan of the /24
// as the clients make it finds the one server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "screenserver/tests/ServerFixture.h"
#include "suite/core/CoreSystem.h"
#include "testing/NetNamespace.h"
#include "version.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using namespace std::chrono_literals;

namespace {

sockaddr_in address(const char* pIp, uint16_t pPort) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(pPort);
  ::inet_pton(AF_INET, pIp, &a.sin_addr);
  return a;
}

// A client socket like the client mode's: bound to port 4951 of one loopback address.
class Asker {
 public:
  explicit Asker(const char* pIp) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in own = address(pIp, 4951);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&own), sizeof own) == 0;
  }
  ~Asker() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }

  void ask(const std::string& pDatagram, const char* pIp, uint16_t pPort = 4950) {
    const sockaddr_in to = address(pIp, pPort);
    ::sendto(fd_, pDatagram.data(), pDatagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // The answers that arrive while the server's events run, until `count` came or the bound passed.
  std::vector<std::pair<std::string, std::string>> answers(size_t pCount, std::chrono::milliseconds pBound) {
    std::vector<std::pair<std::string, std::string>> got;
    waitFor(
        pBound,
        [&] {
          char buffer[2048];
          sockaddr_in from{};
          socklen_t length = sizeof from;
          for (;;) {
            const ssize_t n =
                ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) break;
            char ip[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            got.emplace_back(std::string(buffer, static_cast<size_t>(n)), ip);
          }
          return got.size() >= pCount;
        },
        1ms);
    return got;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

class DiscoveryNet : public ServerSandbox {};

}  // namespace

TEST_F(DiscoveryNet, AnsweredInsidePrivateNetworkNamespace) {
  ASSERT_FALSE(findOnSearchPath("unshare").empty()) << "unshare (util-linux) is not installed";
  EXPECT_EQ(runInsideNamespace({u"--gtest_filter=DiscoveryNet.Inside"}), 0);
}

// Runs only inside the namespace that the test above makes.
TEST_F(DiscoveryNet, Inside) {
  if (!insideNamespace()) GTEST_SKIP() << "part of AnsweredInsidePrivateNetworkNamespace";
  ASSERT_TRUE(loopbackUp());
  ServerOptions options = loopbackOptions();
  options.udpPort = 4950;
  cServer& server = start(options);
  ASSERT_EQ(server.udpPort(), 4950);
  ASSERT_TRUE(server.vServer && server.vServer->listening());
  const std::string expected = "LUMSCREENSERVER|127.0.0.1|" + toAnsi(core().machine().computer()) + "|" +
                               std::to_string(server.vServer->port()) + "|4950|" VIX_VERSION_TEXT "|";

  Asker asker("127.0.0.57");
  ASSERT_TRUE(asker.bound());
  asker.ask("SERVER:DETECT", "127.0.0.1");
  auto got = asker.answers(1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, expected);
  EXPECT_EQ(got[0].second, "127.0.0.1");

  for (const char* other : {"server:detect", "SERVER:DETECT\r\n", "SERVER:DETECT\n", " SERVER:DETECT",
                            "SERVER:DETECTX", "SERVER:", "", "LUMSCREENSERVER|127.0.0.1|x|80|4950|1.0.0|"}) {
    asker.ask(other, "127.0.0.1");
  }
  EXPECT_TRUE(asker.answers(1, 300ms).empty());

  // A scan of the /24 as the clients make it: one datagram to each of hosts 1 to 254.
  for (int host = 1; host <= 254; ++host) {
    asker.ask("SERVER:DETECT", ("127.0.0." + std::to_string(host)).c_str());
    pumpEvents();
  }
  got = asker.answers(2, 1s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, expected);
}
