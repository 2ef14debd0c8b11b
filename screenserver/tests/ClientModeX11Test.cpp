// The client mode's send under an X server: "CLIENT:SEND" captures the primary monitor, on
// which a window of a known colour stands, with the marker at the mouse, and a server module
// on 127.0.0.1 stores exactly that picture for the client.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/x11/Pointer.h"
#include "screenserver/app/cTools.h"
#include "screenserver/tests/ClientFixture.h"
#include "suite/core/CoreDisplay.h"
#include "testing/HelperProcess.h"
#include "testing/ServerShotSupport.h"
// Xlib last: its macros would break the headers above.
#include "screenserver/tests/PlacedWindow.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using vix::testing::HelperProcess;

namespace {

class ClientModeX11 : public ClientSandbox {};

}  // namespace

TEST_F(ClientModeX11, SendStoresTheCapturedMonitor) {
  VIX_REQUIRE_X11();
  HelperProcess helper({"--window", "Probe|VixClientProbe|120|100|300|200|2244aa"});
  ASSERT_TRUE(helper.waitReady());
  const QPoint at = placedAt(helper.windows.at(0));
  ASSERT_GE(at.x(), 0);

  cServer& server = start();
  cTools tools;
  ClientOptions options = clientOptions(server.udpPort());
  options.tools = &tools;
  cClient& client = startClient(options);
  ASSERT_TRUE(settle([&] { return client.infoText().rfind(u"Verbunden mit 127.0.0.1:", 0) == 0; }))
      << toUtf8(client.infoText());
  // The mouse in the window's middle: the marker's ring lies 20 pixels left of it.
  const QPoint mouse = at + QPoint(150, 100);
  x11::warpPointer(mouse.x(), mouse.y());

  EXPECT_TRUE(execute(u"CLIENT:SEND"));
  EXPECT_EQ(std::get<0>(notices_.back()), 2);
  const std::string stored = readFile(root("web/ScreenServer/Clients/127_0_0_1.jpg"));
  ASSERT_TRUE(isJfif(stored));
  const auto decoded = decodeJpeg(stored);
  const MonitorRef primary = core().display().monitors().primary();
  ASSERT_TRUE(primary);
  primary->unit(kUnitPixels);
  EXPECT_EQ(decoded.width, primary->pixelWidth());
  EXPECT_EQ(decoded.height, primary->pixelHeight());
  const QPoint inside = at - QPoint(primary->pixelLeft(), primary->pixelTop());
  EXPECT_TRUE(nearColour(decoded.at(inside.x() + 20, inside.y() + 20), qRgb(0x22, 0x44, 0xaa)));
  const QPoint ring = mouse - QPoint(primary->pixelLeft() + 20, primary->pixelTop());
  const QRgb marked = decoded.at(ring.x(), ring.y());
  EXPECT_GT(qRed(marked), 160);
  EXPECT_LT(qGreen(marked), 110);
}
