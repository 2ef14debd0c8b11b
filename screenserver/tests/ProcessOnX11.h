// LumScreenServer as a process on the X server, for the tests that use its toolbar as a person
// would: a program folder, registry and runtime folder of the test's own, the web server on a
// free port of 127.0.0.1, the toolbar's place at the top of the primary monitor, and a click.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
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
#include "testing/PointerClick.h"

namespace vix::screenserver::x11test {

class ProcessOnX11 : public ::testing::Test {
 protected:
  static constexpr int kToolbarWidth = 305;
  static constexpr int kToolbarHeight = 55;

  void SetUp() override {
    namespace fs = std::filesystem;
    VIX_REQUIRE_X11();
    fs::create_directories(folder_.at("registry"));
    fs::create_directories(folder_.at("runtime"));
    ::chmod(folder_.at("runtime").c_str(), 0700);
    vix::testing::makeProgramFolder(folder_.at("root"));
    env_.set("VIX_REGISTRY_DIR", folder_.at("registry"));
    env_.set("XDG_RUNTIME_DIR", folder_.at("runtime"));
    env_.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env_.unset("QT_QPA_PLATFORM");
    env_.unset("VIX_DIALOG_SCRIPT");
    env_.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
    env_.set("VIX_SCREENSERVER_UDP_PORT", "0");
    env_.set("VIX_SCREENSERVER_CLIENT_UDP_PORT", "0");
    port_ = vix::testing::freeLoopbackPort();
    ASSERT_NE(port_, 0);
    vix::registry::Registry::resetInstance();
    vix::REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, kConfig + u"Port", port_);
    vix::registry::Registry::resetInstance();
    primary_ = vix::core().display().monitors().primary();
    ASSERT_TRUE(primary_);
    left_ = primary_->pixelLeft() + (primary_->pixelWidth() - kToolbarWidth) / 2;
    top_ = primary_->pixelTop();
  }
  void TearDown() override { vix::registry::Registry::resetInstance(); }

  // True once the toolbar's ground shows the colour at its place.
  bool toolbarOnScreen(QRgb pColour) {
    return vix::waitFor(vix::testing::ScreenServerProcess::kBound, [&] {
      const QImage screen = vix::core().display().capture(left_, top_, kToolbarWidth, kToolbarHeight);
      return !screen.isNull() && vix::testing::nearColour(screen.pixel(3, 3), pColour, 12) &&
             vix::testing::nearColour(screen.pixel(300, 50), pColour, 12);
    });
  }
  // A click on the toolbar's button pIndex (from 0): buttons of 32 pixels from 48 pixels in.
  void clickButton(int pIndex) {
    vix::testing::clickOnScreen({left_ + 48 + pIndex * 32 + 16, top_ + 16}, std::chrono::milliseconds(100));
  }

  static inline const vix::Text kConfig = u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\";

  vix::testing::ScratchFolder folder_{"vix-lumx11"};
  vix::testing::EnvironmentScope env_;
  uint16_t port_ = 0;
  vix::MonitorRef primary_;
  int left_ = 0;
  int top_ = 0;
};

}  // namespace vix::screenserver::x11test
