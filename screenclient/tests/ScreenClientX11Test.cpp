// LumScreenClient under Xvfb with openbox: the program's window on top at the top centre, a
// real press of its button sending the screen to a LumScreenServer process byte for byte,
// and the marker drawn only while the mouse lies on the window's monitor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/x11/Pointer.h"
#include "platform/x11/Windows.h"
#include "screenclient/frm_AppClient.h"
#include "screenclient/tests/RecordingRelay.h"
#include "screenclient/tests/RunningScreenServer.h"
#include "testing/ChildProcess.h"
#include "testing/FindWindow.h"
#include "testing/HelperProcess.h"
#include "testing/ServerShotSupport.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vix::screenclient {
namespace {

using namespace std::chrono_literals;

using testing::findWindow;

// True when the window's state list holds pState, e.g. "_NET_WM_STATE_ABOVE" for a window kept
// above others.
bool hasState(x11::WindowId pWindow, const std::string& pState) {
  const auto states = x11::windowStates(pWindow);
  return std::find(states.begin(), states.end(), pState) != states.end();
}

// A real click of the first button at the point on the screen.
void click(int pX, int pY) {
  ::Display* d = XOpenDisplay(nullptr);
  // An ASSERT here returns only from click, not from the test; the caller's wait for the picture
  // then fails instead.
  ASSERT_NE(d, nullptr);
  // The pointer is warped onto the point first, so the press goes to the window under it.
  ASSERT_TRUE(x11::warpPointer(pX, pY));
  // Press and release of button 1; XSync pushes both to the X server before the display is closed.
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
}

// Counts strongly red pixels (red above 200, green and blue below 70); the marker ring is the only
// red expected on this screen.
int redPixels(const testing::Decoded& pPicture) {
  int count = 0;
  for (int y = 0; y < pPicture.height; ++y)
    for (int x = 0; x < pPicture.width; ++x) {
      const QRgb c = pPicture.at(x, y);
      if (qRed(c) > 200 && qGreen(c) < 70 && qBlue(c) < 70) ++count;
    }
  return count;
}

TEST(ScreenClientX11, TheProgramStaysOnTopAtTheTopCentreAndSendsTheScreen) {
  VIX_REQUIRE_X11();
  const std::optional<x11::Size> screen = x11::screenSize();
  ASSERT_TRUE(screen);
  testing::RunningScreenServer server;
  ASSERT_TRUE(server.start());
  testing::RecordingRelay relay(server.port());
  // The client talks to the relay, so the recorded request can be compared with the file the
  // server stored.
  const std::string address = "127.0.0.1:" + std::to_string(relay.port());

  testing::EnvironmentScope env;
  env.set("XDG_RUNTIME_DIR", server.at("runtime"));
  env.set("TEMP", server.at("temp"));
  env.set("VIX_DIALOG_SCRIPT", server.at("dialogs.txt"));
  env.set("VIX_DIALOG_LOG", server.at("client-dialogs.log"));
  // Unset so the child program uses the test's X display instead of painting offscreen.
  env.unset("QT_QPA_PLATFORM");
  testing::ChildProcess client(std::string(VIX_BIN_DIR) + "/LumScreenClient",
                               {"http://" + address + "/send"});

  const std::string caption = "Lum ScreenClient [" + address + "]";
  x11::WindowId window = 0;
  // The caption holds the relay address. The wait lasts until the window manager manages the
  // window and has marked it above.
  ASSERT_TRUE(waitFor(20s,
                      [&] {
                        window = findWindow(x11::rootWindow(), caption);
                        return window != 0 && x11::isManaged(window) &&
                               hasState(window, "_NET_WM_STATE_ABOVE");
                      }))
      << "no managed, top-most window " << caption;
  std::optional<x11::Rect> outer;
  // The window must reach the top edge. Its left edge must lie within one pixel of centre: a 1024
  // wide screen with a 300 wide window gives 362.
  ASSERT_TRUE(waitFor(5s, [&] {
    outer = x11::windowRect(window);
    return outer && outer->top == 0;
  }));
  const int width = outer->right - outer->left;
  EXPECT_NEAR(outer->left, (screen->width - width) / 2, 1);

  // The button lies 4 pixels into the client area, 121 by 17 pixels.
  ::Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  int x = 0, y = 0;
  ::Window child = 0;
  // Root coordinates of the window's origin; the click goes 60 right and 12 down from there, onto
  // the button.
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XCloseDisplay(d);
  click(x + 60, y + 12);
  ASSERT_TRUE(testing::fileArrives(server.storedPicture(), 20s));

  const std::string part = testing::filePartOf(relay.sent());
  ASSERT_FALSE(part.empty());
  EXPECT_TRUE(part == testing::readFile(server.storedPicture()));
  const testing::Decoded picture = testing::decodeJpeg(part);
  EXPECT_EQ(picture.width, screen->width);
  EXPECT_EQ(picture.height, screen->height);
  // The mouse stood on the button: the ring around it.
  EXPECT_TRUE(testing::nearColour(picture.at(x + 60 + 20, y + 12), qRgb(255, 0, 0), 70));

  client.terminate();
  ASSERT_TRUE(client.waitForEnd(10s));
  EXPECT_EQ(client.exitCode(), 0);
  // An empty client dialog log means no dialog was logged while the client ran.
  EXPECT_TRUE(testing::readFile(server.at("client-dialogs.log")).empty());
  // The pointer goes back to the corner so the next test does not start with it on a window.
  x11::warpPointer(0, 0);
}

TEST(ScreenClientX11, TheMarkerOnlyWhileTheMouseIsOnTheWindowsMonitor) {
  VIX_REQUIRE_X11();
  forms::ensureApplication();
  const std::optional<x11::Size> screen = x11::screenSize();
  ASSERT_TRUE(screen);
  // The screen split into two monitors side by side; the window on the right one.
  const int half = screen->width / 2;
  std::vector<std::string> sent;
  AppClientContext context;
  context.monitors = [&] {
    return CoreMonitors(
        {std::make_shared<CoreMonitor>(u"LEFT", 0, 0, half, screen->height, true),
         std::make_shared<CoreMonitor>(u"RIGHT", half, 0, screen->width - half, screen->height, false)});
  };
  // The upload is replaced: each JPEG is kept in sent and "OK" is returned, so no network is
  // involved.
  context.upload = [&](const Text&, const std::string& pJpeg) {
    sent.push_back(pJpeg);
    return std::string("OK");
  };
  context.notice = [] {};
  context.end = [] {};
  frm_AppClient form(u"127.0.0.1", std::move(context));
  ASSERT_TRUE(form.start());
  form.move(half + 100, 200);
  // Waits until the window manager has placed the frame right of half, that is on the RIGHT
  // monitor.
  ASSERT_TRUE(waitFor(5s, [&] { return form.isVisible() && form.frameGeometry().left() > half; }));

  // The first shot has the pointer on the left monitor (away), the second on the window's monitor
  // (here).
  ASSERT_TRUE(x11::warpPointer(half / 2, screen->height / 2));
  form.SCREENSHOT();
  ASSERT_TRUE(x11::warpPointer(half + 200, screen->height - 150));
  form.SCREENSHOT();
  ASSERT_EQ(sent.size(), 2u);
  const testing::Decoded away = testing::decodeJpeg(sent[0]);
  const testing::Decoded here = testing::decodeJpeg(sent[1]);
  // The picture covers only the window's monitor, so its width is that of the right monitor.
  EXPECT_EQ(away.width, screen->width - half);
  EXPECT_EQ(redPixels(away), 0);
  EXPECT_GT(redPixels(here), 100);
  // In monitor coordinates the pointer stood at x = half + 200 - half = 200, and the ring is
  // checked 20 pixels to its right.
  EXPECT_TRUE(testing::nearColour(here.at(200 + 20, screen->height - 150), qRgb(255, 0, 0), 70));
  form.close();
  x11::warpPointer(0, 0);
}

}  // namespace
}  // namespace vix::screenclient
