// LumScreenClient on a Wayland desktop (scripts/wayland-session): its window on Xwayland, a
// real press of its button sending the screen through the desktop portal: sway's red output
// with a native Wayland window in green and an X11 window in blue, each at its place, and the
// marker at the pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "platform/x11/Windows.h"
#include "screenclient/tests/RecordingRelay.h"
#include "screenclient/tests/RunningScreenServer.h"
#include "suite/core/CoreRegistry.h"
#include "testing/ChildProcess.h"
#include "testing/FindWindow.h"
#include "testing/ServerShotSupport.h"
#include "testing/WaylandSession.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vix::screenclient {
namespace {

using namespace std::chrono_literals;

using testing::findWindow;

// One start of the program against the server: its window found, its button pressed as a
// person presses it, the picture the server stored, the program ended.
struct Sent {
  testing::Decoded picture;
  int buttonX = 0;
  int buttonY = 0;
};

std::optional<Sent> sendOnce(testing::RunningScreenServer& prServer, testing::RecordingRelay& prRelay) {
  const std::string address = "127.0.0.1:" + std::to_string(prRelay.port());
  std::filesystem::remove(prServer.storedPicture());
  testing::EnvironmentScope env;
  env.set("VIX_REGISTRY_DIR", prServer.at("registry"));
  env.set("TEMP", prServer.at("temp"));
  env.set("VIX_DIALOG_SCRIPT", prServer.at("dialogs.txt"));
  env.set("VIX_DIALOG_LOG", prServer.at("client-dialogs.log"));
  env.set("ASAN_OPTIONS", "detect_leaks=0");
  // The program itself goes to Xwayland.
  env.unset("QT_QPA_PLATFORM");
  testing::ChildProcess client(std::string(VIX_BIN_DIR) + "/LumScreenClient",
                               {"http://" + address + "/send"});

  const std::string caption = "Lum ScreenClient [" + address + "]";
  x11::WindowId window = 0;
  std::optional<x11::Rect> outer;
  if (!waitFor(20s, [&] {
        window = findWindow(x11::rootWindow(), caption);
        outer = window ? x11::windowRect(window) : std::nullopt;
        return outer && outer->right > outer->left;
      })) {
    ADD_FAILURE() << "no window " << caption;
    return std::nullopt;
  }
  const std::optional<x11::Size> screen = x11::screenSize();
  // Where the compositor put the window (the README reports it).
  if (const std::optional<x11::Rect> settled = testing::settledRect(window)) outer = settled;
  std::printf("LumScreenClient's window under sway: %d,%d %dx%d on a %dx%d output\n", outer->left, outer->top,
              outer->right - outer->left, outer->bottom - outer->top, screen ? screen->width : 0,
              screen ? screen->height : 0);

  Sent sent;
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  // A press that came before the window took input is pressed again, as a person would. The
  // pointer comes onto the button from outside each time: Xwayland finds the window under it
  // on a motion, and a second start's window appears under a pointer that stands still. The
  // button is looked up anew for each press, since on a busy machine the compositor may move
  // the window to its final place only after it was first seen settled.
  bool moved = true;
  bool arrived = false;
  for (int press = 0; press < 4 && !arrived; ++press) {
    ::Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &sent.buttonX, &sent.buttonY, &child);
    // The button lies 4 pixels into the client area.
    sent.buttonX += 60;
    sent.buttonY += 12;
    moved = testing::movePointer(sent.buttonX, sent.buttonY + 200) && moved;
    moved = testing::movePointer(sent.buttonX, sent.buttonY) && moved;
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    arrived = testing::fileArrives(prServer.storedPicture(), 8s);
  }
  XCloseDisplay(d);
  EXPECT_TRUE(moved);
  client.terminate();
  EXPECT_TRUE(client.waitForEnd(10s));
  EXPECT_EQ(client.exitCode(), 0);
  EXPECT_TRUE(testing::readFile(prServer.at("client-dialogs.log")).empty());
  if (!arrived) {
    ADD_FAILURE() << "no picture arrived";
    return std::nullopt;
  }
  const std::string part = testing::filePartOf(prRelay.sent());
  if (part.empty()) return std::nullopt;
  sent.picture = testing::decodeJpeg(part);
  return sent;
}

class ScreenClientWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    VIX_REQUIRE_WAYLAND();
    green_ = std::make_unique<testing::ColourWindow>(testing::ColourWindow::Kind::Wayland, "vix-green",
                                                     "00ff00", 100, 100, 300, 200);
    blue_ = std::make_unique<testing::ColourWindow>(testing::ColourWindow::Kind::X11, "vix-blue", "0000ff",
                                                    600, 300, 200, 150);
    ASSERT_TRUE(green_->ready());
    ASSERT_TRUE(blue_->ready());
    ASSERT_TRUE(server_.start());
  }

  std::unique_ptr<testing::ColourWindow> green_;
  std::unique_ptr<testing::ColourWindow> blue_;
  testing::RunningScreenServer server_;
  testing::RecordingRelay relay_{server_.port()};
};

TEST_F(ScreenClientWayland, TheButtonSendsBothWindowsAndTheMarkerThroughThePortal) {
  const std::optional<x11::Size> screen = x11::screenSize();
  ASSERT_TRUE(screen);
  const std::optional<Sent> sent = sendOnce(server_, relay_);
  ASSERT_TRUE(sent);
  const testing::Decoded& picture = sent->picture;
  ASSERT_EQ(picture.width, screen->width);
  ASSERT_EQ(picture.height, screen->height);
  const struct {
    int x, y;
    QRgb colour;
  } places[] = {{20, 700, qRgb(255, 0, 0)},  {110, 110, qRgb(0, 255, 0)}, {390, 290, qRgb(0, 255, 0)},
                {610, 310, qRgb(0, 0, 255)}, {790, 440, qRgb(0, 0, 255)}, {810, 460, qRgb(255, 0, 0)}};
  for (const auto& place : places)
    EXPECT_TRUE(testing::nearColour(picture.at(place.x, place.y), place.colour)) << place.x << "," << place.y;
  // The mouse stood on the button: the ring around it.
  EXPECT_TRUE(testing::nearColour(picture.at(sent->buttonX + 20, sent->buttonY), qRgb(255, 0, 0), 70));
}

TEST_F(ScreenClientWayland, ASecondStartReusesTheRestoreTokenWithoutAsking) {
  ASSERT_TRUE(sendOnce(server_, relay_));
  testing::EnvironmentScope env;
  env.set("VIX_REGISTRY_DIR", server_.at("registry"));
  registry::Registry::resetInstance();
  const Text token = core().registry().readString(
      HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotClient\\Config\\ScreenCastToken");
  registry::Registry::resetInstance();
  EXPECT_FALSE(token.empty()) << "the first start kept no restore token";
  EXPECT_EQ(testing::sessionLog("portal-wlr.log").find("restore data available"), std::string::npos);
  // The second start offers the token: the portal restores the session instead of choosing.
  const std::optional<Sent> second = sendOnce(server_, relay_);
  ASSERT_TRUE(second);
  EXPECT_TRUE(testing::nearColour(second->picture.at(110, 110), qRgb(0, 255, 0)));
  EXPECT_NE(testing::sessionLog("portal-wlr.log").find("restore data available"), std::string::npos);
}

}  // namespace
}  // namespace vix::screenclient
