// The toolbar and the toolbox on a real X server with a window manager: the bar centred at
// the top of the primary monitor and kept above other windows, absent from its own
// screenshot and back on the screen afterwards, also when the copy fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "platform/x11/Windows.h"
#include "screenserver/app/cTools.h"
#include "screenserver/app/frm_AppToolbar.h"
#include "screenserver/server/frm_AppTest.h"
#include "suite/core/CoreDisplay.h"
#include "testing/ServerShotSupport.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "screenserver/tests/PlacedWindow.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

// The back colour of a mode-0 bar, which SetUp builds; a ground point counts as shown when its
// pixel is within 12 of it.
const QRgb kServerColour = qRgb(192, 64, 0);

// Points of the bar's own back colour (left of the logo, below the buttons), relative to it.
const QPoint kGround[] = {QPoint(3, 3), QPoint(3, 50), QPoint(300, 50), QPoint(40, 34)};

// Each test starts with a shown mode-0 toolbar whose settled top-left corner is kept in at_ for
// the colour checks.
class ToolbarX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Once this process's Qt runs on another platform it cannot move to xcb, so the tests skip
    // instead of failing.
    const bool offscreenBefore =
        QApplication::instance() != nullptr && QGuiApplication::platformName() != QLatin1String("xcb");
    if (offscreenBefore) GTEST_SKIP() << "Qt runs offscreen in this process; run the x11 tests on their own";
    if (!std::getenv("DISPLAY") || !x11::available()) {
      if (std::getenv("VIX_X11_REQUIRED")) FAIL() << "no X server although VIX_X11_REQUIRED is set";
      GTEST_SKIP() << "needs an X server (scripts/x11-session)";
    }
    // The last argument 0 keeps any bus address that is already set.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    forms::ensureApplication();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "Qt is not on the X server";

    AppToolbarContext context;
    context.ombr = &ombr_;
    context.mode = 0;
    context.end = [](int) {};
    bar_ = std::make_shared<frm_AppToolbar>(std::move(context));
    bar_->showModeless();
    ASSERT_TRUE(waitFor(std::chrono::milliseconds(5000), [this] { return bar_->hasPainted(); }));
    at_ = placedAt(bar_->winId());
    // A short extra wait after the bar has painted, before the first picture of the screen is
    // taken.
    waitFor(std::chrono::milliseconds(200));
  }
  void TearDown() override {
    if (bar_) bar_->hide();
    pumpEvents();
  }

  // How many of the bar's ground points show its colour in the picture of the screen.
  int groundShown(const QImage& pScreen, QPoint pOrigin) const {
    int shown = 0;
    for (QPoint p : kGround) {
      // Turns a ground point into picture coordinates: with the bar at (1831, 100) and a picture
      // of a monitor whose corner is (1024, 100), point (3, 3) lands at (810, 3).
      const QPoint at = at_ - pOrigin + p;
      // Points that fall outside the picture are not counted.
      if (QRect(QPoint(0, 0), pScreen.size()).contains(at) &&
          nearColour(pScreen.pixel(at), kServerColour, 12))
        ++shown;
    }
    return shown;
  }
  int groundOnScreen() const {
    MonitorRef primary = core().display().monitors().primary();
    // Takes a picture from the screen origin with the primary monitor's size and reads it with
    // origin (0, 0).
    return groundShown(core().display().capture(0, 0, primary->pixelWidth(), primary->pixelHeight()),
                       QPoint(0, 0));
  }

  OmbrFramework ombr_;
  std::shared_ptr<frm_AppToolbar> bar_;
  QPoint at_;
};

TEST_F(ToolbarX11, CentredAtTheTopAndAboveTheOthers) {
  MonitorRef primary = core().display().monitors().primary();
  ASSERT_TRUE(primary);
  // Centred within one pixel: on a 1920-wide primary at left 0 the corner is at (1920 - 305) / 2 =
  // 807.5.
  EXPECT_NEAR(at_.x(), primary->pixelLeft() + (primary->pixelWidth() - 305) / 2.0, 1.0);
  EXPECT_EQ(at_.y(), primary->pixelTop());
  const std::vector<std::string> states = x11::windowStates(bar_->winId());
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
  EXPECT_EQ(groundOnScreen(), 4) << "the bar is on the screen in its colour";
}

TEST_F(ToolbarX11, StaysAboveTheTestPatternOverItsMonitor) {
  ASSERT_EQ(groundOnScreen(), 4);
  MonitorRef primary = core().display().monitors().primary();
  ASSERT_TRUE(primary);
  frm_AppTest pattern;
  // Calls winId() on the pattern before showWindow.
  pattern.winId();
  pattern.showWindow(primary, std::nullopt);
  ASSERT_TRUE(waitFor(std::chrono::milliseconds(5000), [&] { return pattern.hasPainted(); }));
  waitFor(std::chrono::milliseconds(300));
  EXPECT_EQ(groundOnScreen(), 4) << "the pattern covers the bar";
  // The pattern takes no focus, yet Esc on the keyboard still closes it.
  ::Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, 0);
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_TRUE(waitFor(std::chrono::milliseconds(3000), [&] { return !pattern.isVisible(); }));
  // Unloads the pattern if Esc did not close it, so it does not stay shown for the later tests.
  if (pattern.isVisible()) pattern.unload();
}

TEST_F(ToolbarX11, AbsentFromItsOwnScreenshotAndBackAfterwards) {
  ASSERT_EQ(groundOnScreen(), 4);
  cTools tools;
  tools.toolbarWindow = bar_.get();
  const std::optional<QImage> shot = tools.SCREENSHOT(false);
  ASSERT_TRUE(shot);
  MonitorRef primary = core().display().monitors().primary();
  EXPECT_EQ(shot->size(), QSize(primary->pixelWidth(), primary->pixelHeight()));
  // The shot covers only the primary monitor, so its corner is the origin; 0 means none of the
  // four ground points shows the bar's colour.
  EXPECT_EQ(groundShown(*shot, QPoint(primary->pixelLeft(), primary->pixelTop())), 0);

  EXPECT_TRUE(bar_->isVisible());
  // isVisible holds at once, but the pixels on the screen can lag, so the bar's colour is polled
  // for up to 3 seconds.
  EXPECT_TRUE(waitFor(std::chrono::milliseconds(3000), [this] { return groundOnScreen() == 4; }))
      << "the bar is mapped again";
}

TEST_F(ToolbarX11, BackAfterAFailedCopy) {
  // The fake screen's capture fails and counts its calls: exactly one attempt is expected, and the
  // bar must come back all the same.
  FakeScreen::State state;
  state.captureWorks = false;
  cTools tools(std::make_unique<FakeScreen>(state));
  tools.toolbarWindow = bar_.get();
  EXPECT_FALSE(tools.SCREENSHOT(true));
  EXPECT_EQ(state.captures, 1);
  EXPECT_TRUE(bar_->isVisible());
  EXPECT_TRUE(waitFor(std::chrono::milliseconds(3000), [this] { return groundOnScreen() == 4; }));
}

}  // namespace
