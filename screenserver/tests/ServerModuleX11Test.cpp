// The whole road of the live image under an X server: the server module in mode 2 captures
// the primary monitor, on which a window of a known colour stands, and a client fetching
// "/screenserver/screenshot.jpg" gets a JFIF picture of it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/x11/Pointer.h"
#include "screenserver/tests/ServerFixture.h"
#include "testing/HelperProcess.h"
#include "testing/RawClient.h"
#include "testing/ServerShotSupport.h"
// Xlib last: its macros would break the headers above.
#include "screenserver/tests/PlacedWindow.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using vix::testing::HelperProcess;

namespace {

class ServerModuleX11 : public ServerSandbox {};

}  // namespace

TEST_F(ServerModuleX11, LiveImageServedFromTheCapturedMonitor) {
  VIX_REQUIRE_X11();
  HelperProcess helper({"--window", "Probe|VixServerProbe|120|100|300|200|22aa44"});
  ASSERT_TRUE(helper.waitReady());
  const QPoint at = placedAt(helper.windows.at(0));
  ASSERT_GE(at.x(), 0);
  x11::warpPointer(0, 0);

  storeLong("Quality", 2);  // the monitor's own size, no scaling
  cServer& server = start();
  EXPECT_TRUE(execute(u"SERVER:STREAM"));
  server.vTimer_Timer();

  vix::testing::RawClient client(server.vServer->port());
  ASSERT_TRUE(client.send("GET /screenserver/screenshot.jpg HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto reply = client.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->header("Content-Type"), "image/jpeg");
  EXPECT_EQ(reply->header("Cache-Control"), "no-store");
  ASSERT_TRUE(isJfif(reply->body));
  EXPECT_TRUE(reply->body == server.vShotJPEG);

  const auto decoded = decodeJpeg(reply->body);
  ASSERT_TRUE(server.vMon);
  EXPECT_EQ(decoded.width, server.vMon->pixelWidth());
  EXPECT_EQ(decoded.height, server.vMon->pixelHeight());
  const QPoint inside = at - QPoint(server.vMon->pixelLeft(), server.vMon->pixelTop());
  for (QPoint p : {QPoint(10, 10), QPoint(150, 100), QPoint(290, 190)}) {
    EXPECT_TRUE(nearColour(decoded.at(inside.x() + p.x(), inside.y() + p.y()), qRgb(0x22, 0xaa, 0x44)))
        << p.x() << "," << p.y();
  }
}
