// LumScreenServer's toolbar on a Wayland desktop (scripts/wayland-session): the program's
// windows go to Xwayland, where the compositor lets the toolbar stand where it places itself,
// at the top of the primary monitor in its middle.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
#include "testing/ScreenServerRun.h"
#include "testing/TestFiles.h"
#include "testing/WaylandSession.h"

using namespace vix;
using namespace vix::testing;

namespace {

namespace fs = std::filesystem;

x11::WindowId findWindow(x11::WindowId pBelow, const std::string& pName, int pDepth = 3) {
  for (x11::WindowId child : x11::childrenTopFirst(pBelow)) {
    if (x11::windowName(child) == pName) return child;
    if (pDepth > 1)
      if (x11::WindowId found = findWindow(child, pName, pDepth - 1)) return found;
  }
  return 0;
}

TEST(ToolbarWayland, TheToolbarStandsAtTheTopInTheMiddle) {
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
  CORE().REGISTRY().STORELONG(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                              port);
  registry::Registry::resetInstance();
  const std::vector<x11::Monitor> monitors = x11::monitors();
  ASSERT_FALSE(monitors.empty());

  ScreenServerProcess program(VIX_BIN_DIR "/LumScreenServer", {u"SERVER"}, folder.at("root"));
  std::optional<x11::Rect> rect;
  ASSERT_TRUE(waitFor(ScreenServerProcess::kBound, [&] {
    const x11::WindowId toolbar = findWindow(x11::rootWindow(), "Lum ScreenServer");
    rect = toolbar ? x11::windowRect(toolbar) : std::nullopt;
    return rect && rect->right - rect->left == 305 && rect->top == 0;
  })) << (rect ? std::to_string(rect->left) + "," + std::to_string(rect->top) : std::string("no toolbar"));
  std::printf("The toolbar under sway: %d,%d %dx%d on a %dx%d output\n", rect->left, rect->top,
              rect->right - rect->left, rect->bottom - rect->top, monitors[0].width, monitors[0].height);
  EXPECT_NEAR(rect->left, monitors[0].x + (monitors[0].width - 305) / 2.0, 1);
  EXPECT_EQ(program.stop(), 0);
  registry::Registry::resetInstance();
}

}  // namespace
