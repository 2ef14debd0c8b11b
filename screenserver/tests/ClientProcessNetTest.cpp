// The client module against LumScreenServer processes in server mode: on 127.0.0.1 it finds
// the process by its scan and the process stores the sent picture byte for byte; inside a
// private network namespace two processes on 127.0.0.2 and 127.0.0.3 answer a client on
// 127.0.0.57, the later answer wins and the picture reaches that one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QUdpSocket>
#include <filesystem>
#include <memory>

#include "platform/os/ProgramPath.h"
#include "screenserver/tests/ClientFixture.h"
#include "suite/core/CoreGraphics.h"
#include "testing/NetNamespace.h"
#include "testing/ScreenServerRun.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

std::string programPath() {
  const std::string folder = os::programFolder();
  return folder.empty() ? std::string() : folder + "LumScreenServer";
}

// A LumScreenServer process in server mode in a program folder of its own, ended (SIGTERM,
// which quits it in order) when the object goes.
class ServerProcess {
 public:
  ServerProcess(const std::string& pFolder, const std::string& pAddress, uint16_t pUdpPort)
      : folder_(pFolder) {
    makeProgramFolder(folder_);
    fs::create_directories(folder_ + "/run");
    ::chmod((folder_ + "/run").c_str(), 0700);
    EnvironmentScope environment;
    environment.set("VIX_SCREENSERVER_ADDRESS", pAddress);
    environment.set("VIX_SCREENSERVER_UDP_PORT", std::to_string(pUdpPort));
    environment.set("XDG_RUNTIME_DIR", folder_ + "/run");
    environment.set("QT_QPA_PLATFORM", "offscreen");
    environment.set("VIX_DIALOG_LOG", folder_ + "/dialogs.log");
    process_ = std::make_unique<ScreenServerProcess>(programPath(), std::vector<Text>{u"SERVER"}, folder_);
  }
  ~ServerProcess() { EXPECT_EQ(process_->stop(), 0); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The pictures the process stored for its clients.
  std::vector<std::string> stored() const {
    std::vector<std::string> pictures;
    const std::string clients = folder_ + "/web/ScreenServer/Clients";
    if (!fs::exists(clients)) return pictures;
    for (const auto& entry : fs::directory_iterator(clients))
      pictures.push_back(readFile(entry.path().string()));
    return pictures;
  }

 private:
  std::string folder_;
  std::unique_ptr<ScreenServerProcess> process_;
};

class ClientProcessNet : public ClientSandbox {
 protected:
  // Scans again until the status line starts with pPrefix after a whole scan (at most 30 s).
  bool scanUntil(cClient& pClient, const Text& pPrefix) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      pClient.SERVERSCAN();
      waitFor(200ms);
      if (pClient.infoText().rfind(pPrefix, 0) == 0) return true;
    }
    return false;
  }

  QImage picture() {
    QImage shot(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        shot.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, (x + y) % 256));
    return shot;
  }
};

}  // namespace

TEST_F(ClientProcessNet, ServerProcessStoresTheUpload) {
  ASSERT_TRUE(fs::exists(programPath()));
  storeLong("Port", 0);
  uint16_t udpPort = 0;
  {
    // A port that is free now, for the process's discovery socket.
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    udpPort = probe.localPort();
  }
  ServerProcess server(folder_.at("process"), "127.0.0.1", udpPort);
  cClient& client = startClient(clientOptions(udpPort));
  ASSERT_TRUE(scanUntil(client, u"Verbunden mit 127.0.0.1:")) << toUtf8(client.infoText());

  const QImage shot = picture();
  client.SEND(shot);
  EXPECT_EQ(std::get<0>(notices_.back()), 2);
  EXPECT_TRUE(host_.log().empty());
  EXPECT_EQ(server.stored(), std::vector<std::string>{core().graphics().jpegBytes(shot, 90)});
}

TEST_F(ClientProcessNet, DiscoveryBetweenProcessesInsideNamespace) {
  if (insideNamespace()) GTEST_SKIP() << "the outer half";
  EXPECT_EQ(runInsideNamespace({u"--gtest_filter=ClientProcessNet.Inside"}), 0);
}

// Runs only inside the namespace that the test above makes.
TEST_F(ClientProcessNet, Inside) {
  if (!insideNamespace()) GTEST_SKIP() << "part of DiscoveryBetweenProcessesInsideNamespace";
  ASSERT_TRUE(loopbackUp());
  ASSERT_TRUE(fs::exists(programPath()));
  storeLong("Port", 0);
  ServerProcess second(folder_.at("second"), "127.0.0.2", 4950);
  ServerProcess third(folder_.at("third"), "127.0.0.3", 4950);
  ClientOptions options = clientOptions(4950);
  options.udpPort = 4951;
  options.udpAddress = "127.0.0.57";
  cClient& client = startClient(options);
  ASSERT_TRUE(scanUntil(client, u"Verbunden mit 127.0.0.3:")) << toUtf8(client.infoText());

  const QImage shot = picture();
  client.SEND(shot);
  EXPECT_EQ(std::get<0>(notices_.back()), 2);
  EXPECT_EQ(third.stored(), std::vector<std::string>{core().graphics().jpegBytes(shot, 90)});
  EXPECT_TRUE(second.stored().empty());
}
