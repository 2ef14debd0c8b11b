/*
 * Tests CoreMonitor geometry in twips and pixels, and the lookups on a CoreMonitors list. Two
 * fixed monitors are used, so every lookup case can be worked out by hand: L covers x 0 to 1279
 * and y 0 to 799, and R covers x 1280 to 2303 and y 100 to 867.
 */
#include "platform/runtime/Error.h"
#include "suite/core/CoreMonitor.h"

#include <gtest/gtest.h>

using namespace vix;

namespace {

// Two monitors side by side, the right one 1024 x 768 and lower: L (0,0 1280x800), R (1280,100).
CoreMonitors twoMonitors(bool rightPrimary) {
  // R starts 100 pixels lower than L, so the strip above R (y under 100) belongs to neither
  // monitor.
  return CoreMonitors({std::make_shared<CoreMonitor>(u"L", 0, 0, 1280, 800, false),
                       std::make_shared<CoreMonitor>(u"R", 1280, 100, 1024, 768, rightPrimary)});
}

Text nameOf(const MonitorRef& m) {
  return m ? m->name() : Text(u"(none)");
}

}  // namespace

TEST(CoreMonitor, EdgesInPixelsAndTwips) {
  CoreMonitor m(u"R", 1280, 100, 1024, 768, false);
  // A new monitor reports in twips. Each edge is its pixel value times 15.
  EXPECT_EQ(m.unit(), kUnitTwips);
  EXPECT_EQ(m.left(), 1280 * 15);
  EXPECT_EQ(m.top(), 100 * 15);
  EXPECT_EQ(m.width(), 1024 * 15);
  EXPECT_EQ(m.right(), (1280 + 1024) * 15);
  m.unit(kUnitPixels);
  struct Case {
    double got, expected;
  } cases[] = {{m.left(), 1280},  {m.top(), 100},    {m.right(), 2304},
               {m.bottom(), 868}, {m.width(), 1024}, {m.height(), 768}};
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // Units 0 and 2 are refused with VixError, and the unit stays pixels.
  EXPECT_THROW(m.unit(0), VixError);
  EXPECT_THROW(m.unit(2), VixError);
  EXPECT_EQ(m.unit(), kUnitPixels);
}

TEST(CoreMonitor, PrimaryIsTheMarkedOneElseTheFirst) {
  EXPECT_EQ(nameOf(twoMonitors(true).primary()), u"R");
  EXPECT_EQ(nameOf(twoMonitors(false).primary()), u"L");
  // An empty list has no primary and returns null.
  EXPECT_EQ(CoreMonitors(std::vector<MonitorRef>{}).primary(), nullptr);
  const CoreMonitors list = twoMonitors(false);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(nameOf(list.item(1)), u"L");
  EXPECT_EQ(nameOf(list.item(2)), u"R");
  // Indexes run from 1 to count. Both 0 and count + 1 give null.
  EXPECT_EQ(list.item(0), nullptr);
  EXPECT_EQ(list.item(3), nullptr);
}

TEST(CoreMonitor, LookupsByPointAndRectangle) {
  const CoreMonitors list = twoMonitors(true);
  struct Case {
    int x, y, w, h;
    int32_t choice;
    const char16_t* expected;
  } cases[] = {
      {10, 10, 1, 1, kMonitorNull, u"L"},
      {1279, 799, 1, 1, kMonitorNull, u"L"},
      {1280, 100, 1, 1, kMonitorNull, u"R"},
      {2303, 867, 1, 1, kMonitorNull, u"R"},
      {2304, 867, 1, 1, kMonitorNull, u"(none)"},  // one past the right edge
      {2304, 867, 1, 1, kMonitorPrimary, u"R"},
      {1500, 50, 1, 1, kMonitorNull, u"(none)"},  // above the lower right monitor
      {1500, 50, 1, 1, kMonitorNearest, u"R"},
      {1300, 850, 1, 1, kMonitorNearest, u"R"},
      {-500, 400, 1, 1, kMonitorNearest, u"L"},
      {-500, 400, 1, 1, kMonitorPrimary, u"R"},
      {1200, 200, 200, 100, kMonitorNull, u"R"},  // mostly on R
      {1100, 200, 200, 100, kMonitorNull, u"L"},  // mostly on L
      {5000, 5000, 0, 0, kMonitorNearest, u"R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " choice " + std::to_string(c.choice));
    // A single-pixel case also checks fromPoint, which must agree with fromRect.
    if (c.w == 1 && c.h == 1) {
      EXPECT_EQ(nameOf(list.fromPoint(c.x, c.y, c.choice)), Text(c.expected));
    }
    // In the overlap rows the larger share wins. From x 1200, 80 pixels lie on L and 120 on R, so
    // R. From x 1100 it is 180 on L and 20 on R, so L. With kMonitorNearest, the point 1500,50 is
    // 50 pixels from R and 220 from L.
    EXPECT_EQ(nameOf(list.fromRect(c.x, c.y, c.w, c.h, c.choice)), Text(c.expected));
  }
  // For a null window, kMonitorNearest yields R, which is the primary here, and kMonitorNull
  // yields nothing.
  EXPECT_EQ(nameOf(list.fromWindow(nullptr, kMonitorNearest)), u"R");
  EXPECT_EQ(list.fromWindow(nullptr, kMonitorNull), nullptr);
}
