/*
 * Runs the screenshot tick against a real X11 display. A helper process opens a probe window, and
 * a monitor matching the window's place and size makes the whole capture that window, checked
 * against the window's colour. The pointer is then warped over the window to check the marker in a
 * real capture. Each test is guarded by VIX_REQUIRE_X11.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/x11/Pointer.h"
#include "screenserver/shot/ServerShot.h"
#include "suite/core/Core.h"
#include "suite/core/CoreDisplay.h"
#include "testing/HelperProcess.h"
#include "testing/ServerShotSupport.h"
// Xlib last: its macros would break the headers above.
#include "screenserver/tests/PlacedWindow.h"

using namespace vix;

using namespace vix::screenserver;
using vix::testing::decodeJpeg;
using vix::testing::HelperProcess;
using vix::testing::isJfif;
using vix::testing::nearColour;
using vix::testing::placedAt;

TEST(ServerShotX11, CaptureOfAKnownColourWindowWithTheMarker) {
  VIX_REQUIRE_X11();
  HelperProcess helper({"--window", "Probe|VixShotProbe|200|150|240|160|3366cc"});
  ASSERT_TRUE(helper.waitReady());
  const QPoint at = placedAt(helper.windows.at(0));
  ASSERT_GE(at.x(), 0);

  // A monitor the window's size at the window's place: the whole capture is the window.
  screenserver::ServerSettings fields;
  fields.mode = 2;
  fields.vQuality = 2;
  fields.vCursor = false;
  fields.vMon = std::make_shared<CoreMonitor>(u"PROBE", at.x(), at.y(), 240, 160, false);
  screenserver::ServerShot shot;
  const std::string plain = shot.SCREENSHOT(fields);
  ASSERT_TRUE(isJfif(plain));
  const auto decoded = decodeJpeg(plain);
  ASSERT_EQ(decoded.width, 240);
  ASSERT_EQ(decoded.height, 160);
  for (QPoint p : {QPoint(2, 2), QPoint(120, 80), QPoint(237, 157), QPoint(5, 150)}) {
    EXPECT_TRUE(nearColour(decoded.at(p.x(), p.y()), qRgb(0x33, 0x66, 0xcc))) << p.x() << "," << p.y();
  }

  // The mouse over the window: the ring and the strokes around it, the middle free.
  ASSERT_TRUE(x11::warpPointer(at.x() + 100, at.y() + 80));
  // Confirms the core display reads the warped position before the capture relies on it.
  ASSERT_EQ(core().display().mouseX(), at.x() + 100);
  fields.vCursor = true;
  fields.vShotJPEG = plain;
  const auto marked = decodeJpeg(shot.SCREENSHOT(fields));
  ASSERT_EQ(marked.width, 240);
  // With the pointer at 100,80, the point 80,80 lies on the ring 20 to the left, 75,80 on the left
  // stroke and 100,55 on the upper stroke. The tolerance of 70 allows for JPEG changes.
  for (QPoint p : {QPoint(80, 80), QPoint(75, 80), QPoint(100, 55)}) {
    EXPECT_TRUE(nearColour(marked.at(p.x(), p.y()), qRgb(255, 0, 0), 70)) << p.x() << "," << p.y();
  }
  EXPECT_TRUE(nearColour(marked.at(100, 80), qRgb(0x33, 0x66, 0xcc)));
  EXPECT_TRUE(nearColour(marked.at(200, 80), qRgb(0x33, 0x66, 0xcc)));
  // Returns the pointer to 0,0, off the probe window.
  x11::warpPointer(0, 0);
}

TEST(ServerShotX11, PrimaryMonitorAtMediumQuality) {
  VIX_REQUIRE_X11();
  MonitorRef primary = core().display().monitors().primary();
  ASSERT_TRUE(primary);
  screenserver::ServerSettings fields;
  fields.mode = 2;
  fields.vQuality = 1;
  fields.vMon = primary;
  screenserver::ServerShot shot;
  const auto decoded = decodeJpeg(shot.SCREENSHOT(fields));
  // The expected size comes from scaledSize on the primary monitor's pixel size, so the check
  // holds for any monitor geometry.
  const screenserver::ShotSize want =
      screenserver::ServerShot::scaledSize(primary->pixelWidth(), primary->pixelHeight(), 1);
  EXPECT_EQ(decoded.width, want.width);
  EXPECT_EQ(decoded.height, want.height);
  EXPECT_EQ(decoded.width % 8, 0);
}
