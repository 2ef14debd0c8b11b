// LumScreenClient on a Wayland desktop (scripts/wayland-session): its window on Xwayland, a
// real press of its button sending the screen through the desktop portal: sway's red output
// with a native Wayland window in green and an X11 window in blue, each at its place, and the
// marker at the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "platform/x11/Pointer.h"
#include "platform/x11/Windows.h"
#include "screenclient/tests/RecordingRelay.h"
#include "screenclient/tests/RunningScreenServer.h"
#include "testing/ChildProcess.h"
#include "testing/ServerShotSupport.h"
#include "testing/WaylandSession.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vix::screenclient {
namespace {

using namespace std::chrono_literals;

x11::WindowId findWindow(x11::WindowId pBelow, const std::string& pName, int pDepth = 3) {
  for (x11::WindowId child : x11::childrenTopFirst(pBelow)) {
    if (x11::windowName(child) == pName) return child;
    if (pDepth > 1)
      if (x11::WindowId found = findWindow(child, pName, pDepth - 1)) return found;
  }
  return 0;
}

TEST(ScreenClientWayland, TheButtonSendsBothWindowsAndTheMarkerThroughThePortal) {
  VIX_REQUIRE_WAYLAND();
  testing::ColourWindow green(testing::ColourWindow::Kind::Wayland, "vix-green", "00ff00", 100, 100, 300,
                              200);
  testing::ColourWindow blue(testing::ColourWindow::Kind::X11, "vix-blue", "0000ff", 600, 300, 200, 150);
  ASSERT_TRUE(green.ready());
  ASSERT_TRUE(blue.ready());
  const std::optional<x11::Size> screen = x11::screenSize();
  ASSERT_TRUE(screen);

  testing::RunningScreenServer server;
  ASSERT_TRUE(server.start());
  testing::RecordingRelay relay(server.port());
  const std::string address = "127.0.0.1:" + std::to_string(relay.port());
  testing::EnvironmentScope env;
  env.set("VIX_REGISTRY_DIR", server.at("registry"));
  env.set("TEMP", server.at("temp"));
  env.set("VIX_DIALOG_SCRIPT", server.at("dialogs.txt"));
  env.set("VIX_DIALOG_LOG", server.at("client-dialogs.log"));
  env.set("ASAN_OPTIONS", "detect_leaks=0");
  // The program itself goes to Xwayland.
  env.unset("QT_QPA_PLATFORM");
  testing::ChildProcess client(std::string(VIX_BIN_DIR) + "/LumScreenClient",
                               {"http://" + address + "/send"});

  const std::string caption = "Lum ScreenClient [" + address + "]";
  x11::WindowId window = 0;
  std::optional<x11::Rect> outer;
  ASSERT_TRUE(waitFor(20s,
                      [&] {
                        window = findWindow(x11::rootWindow(), caption);
                        outer = window ? x11::windowRect(window) : std::nullopt;
                        return outer && outer->right > outer->left;
                      }))
      << "no window " << caption;
  // Where the compositor let the window stand (the README reports it).
  std::printf("LumScreenClient's window under sway: %d,%d %dx%d on a %dx%d output\n", outer->left, outer->top,
              outer->right - outer->left, outer->bottom - outer->top, screen->width, screen->height);

  ::Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  // The button lies 4 pixels into the client area: a click as a person makes it.
  ASSERT_TRUE(testing::movePointer(x + 60, y + 12));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  ASSERT_TRUE(testing::fileArrives(server.storedPicture(), 20s));

  const std::string part = testing::filePartOf(relay.sent());
  ASSERT_FALSE(part.empty());
  const testing::Decoded picture = testing::decodeJpeg(part);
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
  EXPECT_TRUE(testing::nearColour(picture.at(x + 60 + 20, y + 12), qRgb(255, 0, 0), 70));

  client.terminate();
  ASSERT_TRUE(client.waitForEnd(10s));
  EXPECT_EQ(client.exitCode(), 0);
  EXPECT_TRUE(testing::readFile(server.at("client-dialogs.log")).empty());
}

}  // namespace
}  // namespace vix::screenclient
