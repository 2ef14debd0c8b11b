// The client module against a real server module in the same process, both on 127.0.0.1: the
// client finds the server by its scan (with the server's real web port), its send is stored
// byte for byte as the JPEG that went out, and the live view shows the server's live image.
#include <gtest/gtest.h>

#include <filesystem>

#include "screenserver/client/frm_AppClient.h"
#include "screenserver/tests/ClientFixture.h"
#include "suite/core/CoreGraphics.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

class ClientModeNet : public ClientSandbox {
 protected:
  // The server and a client that has found it.
  cClient& connected() {
    cServer& server = start();
    EXPECT_NE(server.udpPort(), 0);
    cClient& client = startClient(clientOptions(server.udpPort()));
    const Text expected = u"127.0.0.1:" + fromUtf8(std::to_string(server.vServer->port()));
    EXPECT_TRUE(settle([&] {
      return client.infoText() == u"Verbunden mit " + expected + u" | Keine Übertragung";
    })) << toUtf8(client.infoText());
    return client;
  }
};

}  // namespace

TEST_F(ClientModeNet, SentPictureIsStoredByteForByte) {
  cClient& client = connected();
  QImage shot(320, 200, QImage::Format_RGB32);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) shot.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  const std::string jpeg = core().graphics().jpegBytes(shot, 90);

  client.SEND(shot);
  EXPECT_EQ(notices_,
            (std::vector<std::tuple<int32_t, bool, int32_t>>{{1, true, 30}, {1, false, -1}, {2, true, -1}}));
  EXPECT_TRUE(host_.log().empty()) << "no failure message";
  const std::string stored = root("web/ScreenServer/Clients/127_0_0_1.jpg");
  ASSERT_TRUE(std::filesystem::exists(stored));
  EXPECT_EQ(readFile(stored), jpeg);

  // A second send replaces it.
  QImage other(64, 64, QImage::Format_RGB32);
  other.fill(Qt::yellow);
  client.SEND(other);
  EXPECT_EQ(readFile(stored), core().graphics().jpegBytes(other, 90));
}

TEST_F(ClientModeNet, LiveViewShowsTheServersImage) {
  cClient& client = connected();
  QImage live(160, 90, QImage::Format_RGB32);
  live.fill(Qt::blue);
  server_->vShotJPEG = core().graphics().jpegBytes(live, 90);
  ASSERT_TRUE(execute(u"CLIENT:SOURCE"));
  frm_AppClient* view = client.liveView();
  ASSERT_NE(view, nullptr);
  view->tmr_Poll_Timer();
  EXPECT_EQ(view->shown().size(), QSize(160, 90));
  EXPECT_EQ(client.infoText().substr(client.infoText().size() - 9), u"Live-Bild");
  ASSERT_TRUE(execute(u"CLIENT:SOURCE"));
  EXPECT_FALSE(client.ACTIVE);
}
