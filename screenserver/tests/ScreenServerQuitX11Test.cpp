// LumScreenServer as a process on the X server: its toolbar appears at the top of the primary
// monitor in the mode's colour, and a click on the toolbar's off button ends the program in
// order (in server mode the web server is closed first).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "suite/core/CoreDisplay.h"
#include "testing/HelperProcess.h"
#include "testing/ScreenServerRun.h"
#include "testing/ServerShotSupport.h"
#include "testing/TestFiles.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

namespace fs = std::filesystem;

// A left click at the screen point, as a person would make it.
void clickAt(int pX, int pY) {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XTestFakeMotionEvent(d, -1, pX, pY, 0);
  XSync(d, False);
  waitFor(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  XCloseDisplay(d);
}

class ScreenServerQuitX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    VIX_REQUIRE_X11();
    fs::create_directories(folder_.at("registry"));
    fs::create_directories(folder_.at("runtime"));
    ::chmod(folder_.at("runtime").c_str(), 0700);
    makeProgramFolder(folder_.at("root"));
    env_.set("VIX_REGISTRY_DIR", folder_.at("registry"));
    env_.set("XDG_RUNTIME_DIR", folder_.at("runtime"));
    env_.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env_.unset("QT_QPA_PLATFORM");
    env_.unset("VIX_DIALOG_SCRIPT");
    env_.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
    env_.set("VIX_SCREENSERVER_UDP_PORT", "0");
    env_.set("VIX_SCREENSERVER_CLIENT_UDP_PORT", "0");
    port_ = freeLoopbackPort();
    ASSERT_NE(port_, 0);
    registry::Registry::resetInstance();
    REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                               port_);
    registry::Registry::resetInstance();
    primary_ = core().display().monitors().primary();
    ASSERT_TRUE(primary_);
    left_ = primary_->pixelLeft() + (primary_->pixelWidth() - 305) / 2;
    top_ = primary_->pixelTop();
  }
  void TearDown() override { registry::Registry::resetInstance(); }

  // True once the toolbar's ground shows the colour at its place.
  bool toolbarOnScreen(QRgb pColour) {
    return waitFor(ScreenServerProcess::kBound, [&] {
      const QImage screen = core().display().capture(left_, top_, 305, 55);
      return !screen.isNull() && nearColour(screen.pixel(3, 3), pColour, 12) &&
             nearColour(screen.pixel(300, 50), pColour, 12);
    });
  }

  ScratchFolder folder_{"vix-lumquit"};
  EnvironmentScope env_;
  uint16_t port_ = 0;
  MonitorRef primary_;
  int left_ = 0;
  int top_ = 0;
};

TEST_F(ScreenServerQuitX11, TheOffButtonEndsTheServerMode) {
  ScreenServerProcess program(VIX_BIN_DIR "/LumScreenServer", {u"SERVER"}, folder_.at("root"));
  ASSERT_TRUE(toolbarOnScreen(qRgb(192, 64, 0)));
  ASSERT_TRUE(listening(port_));
  // Six buttons of 32 pixels from 48 pixels in: the off button is the sixth.
  clickAt(left_ + 48 + 5 * 32 + 16, top_ + 16);
  ASSERT_TRUE(program.waitForEnd());
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(listening(port_));
}

TEST_F(ScreenServerQuitX11, TheOffButtonEndsTheClientMode) {
  ScreenServerProcess program(VIX_BIN_DIR "/LumScreenServer", {u"CLIENT"}, folder_.at("root"));
  ASSERT_TRUE(toolbarOnScreen(qRgb(0, 106, 181)));
  // Seven buttons in client mode: the off button is the seventh.
  clickAt(left_ + 48 + 6 * 32 + 16, top_ + 16);
  ASSERT_TRUE(program.waitForEnd());
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
