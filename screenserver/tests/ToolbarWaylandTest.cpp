// LumScreenServer's toolbar on a Wayland desktop (scripts/wayland-session): the program's
// windows go to Xwayland, and the toolbar stands whole on the primary monitor, in its middle
// (sway centres floating X11 windows; on an X server it stands at the top).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/Windows.h"
#include "suite/core/CoreRegistry.h"
#include "testing/FindWindow.h"
#include "testing/ScreenServerRun.h"
#include "testing/TestFiles.h"
#include "testing/WaylandSession.h"

using namespace vix;

using namespace vix::testing;

namespace {

namespace fs = std::filesystem;

TEST(ToolbarWayland, TheToolbarStandsOnXwaylandOnThePrimaryMonitor) {
  VIX_REQUIRE_WAYLAND();
  ScratchFolder folder("vix-lumtoolbar");
  fs::create_directories(folder.at("registry"));
  makeProgramFolder(folder.at("root"));
  EnvironmentScope env;
  env.set("VIX_REGISTRY_DIR", folder.at("registry"));
  env.unset("QT_QPA_PLATFORM");
  env.unset("VIX_DIALOG_SCRIPT");
  env.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
  env.set("VIX_SCREENSERVER_UDP_PORT", "0");
  env.set("VIX_SCREENSERVER_CLIENT_UDP_PORT", "0");
  env.set("ASAN_OPTIONS", "detect_leaks=0");
  const uint16_t port = freeLoopbackPort();
  ASSERT_NE(port, 0);
  registry::Registry::resetInstance();
  core().registry().storeLong(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                              port);
  registry::Registry::resetInstance();
  const std::vector<x11::Monitor> monitors = x11::monitors();
  ASSERT_FALSE(monitors.empty());

  ScreenServerProcess program(VIX_BIN_DIR "/LumScreenServer", {u"SERVER"}, folder.at("root"));
  x11::WindowId toolbar = 0;
  ASSERT_TRUE(waitFor(ScreenServerProcess::kBound, [&] {
    toolbar = findWindow(x11::rootWindow(), "Lum ScreenServer");
    return toolbar != 0;
  })) << "no toolbar on Xwayland";
  const std::optional<x11::Rect> rect = settledRect(toolbar);
  ASSERT_TRUE(rect);
  // sway centres every floating X11 window, whatever place it asks for (the README says what
  // remains): the toolbar is whole on the output, in its middle.
  std::printf("The toolbar under sway: %d,%d %dx%d on a %dx%d output\n", rect->left, rect->top,
              rect->right - rect->left, rect->bottom - rect->top, monitors[0].width, monitors[0].height);
  EXPECT_EQ(rect->right - rect->left, 305);
  EXPECT_GE(rect->left, monitors[0].x);
  EXPECT_GE(rect->top, monitors[0].y);
  EXPECT_LE(rect->right, monitors[0].x + monitors[0].width);
  EXPECT_LE(rect->bottom, monitors[0].y + monitors[0].height);
  EXPECT_NEAR(rect->left, monitors[0].x + (monitors[0].width - 305) / 2.0, 1);
  EXPECT_EQ(program.stop(), 0);
  registry::Registry::resetInstance();
}

}  // namespace
