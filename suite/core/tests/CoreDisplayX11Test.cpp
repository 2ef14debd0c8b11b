/*
 * Runs CoreDisplay against a live X server. Two RandR monitors are split across the screen by
 * xrandr for the length of a scope, and the code checks the monitor list, the primary fallback,
 * lookups by window and handle, the top-most window state, the pointer position and screen
 * capture. The tests need an X display, and the second also needs a Qt application.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/winpath/ProcessStart.h"
#include "platform/x11/Display.h"
#include "platform/x11/Pointer.h"
#include "platform/x11/Windows.h"
#include "suite/core/Core.h"
#include "suite/core/CoreDisplay.h"
#include "testing/HelperProcess.h"
#include "testing/WinuiTestSupport.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using namespace vix;

namespace {

// The test's own RandR monitors, set with `xrandr --setmonitor` and removed again with
// `--delmonitor`. The first takes over the screen's output, so the server lists these two and
// no other; a name with "*" before it is the primary monitor.
class VirtualMonitors {
 public:
  // Position and size in pixels. primary makes the name go to xrandr with a leading "*".
  struct Layout {
    const char* name;
    int x, y, width, height;
    bool primary;
  };
  // Without xrandr the test fails, and no monitor is set, so nothing is removed later.
  explicit VirtualMonitors(const std::vector<Layout>& layouts) : xrandr_(findOnSearchPath("xrandr")) {
    if (xrandr_.empty()) {
      ADD_FAILURE() << "xrandr (x11-xserver-utils) is not installed";
      return;
    }
    const std::string output = firstOutput();
    bool first = true;
    for (const Layout& s : layouts) {
      // xrandr wants width/mm x height/mm + x + y, with millimetres taken as pixels / 4. For
      // example, 1920 x 1080 at 0,0 gives "1920/480x1080/270+0+0".
      const std::string geometry = std::to_string(s.width) + "/" + std::to_string(s.width / 4) + "x" +
                                   std::to_string(s.height) + "/" + std::to_string(s.height / 4) + "+" +
                                   std::to_string(s.x) + "+" + std::to_string(s.y);
      // Only the first monitor is bound to the real output, and that only if one was found. The
      // others get "none".
      run({"--setmonitor", std::string(s.primary ? "*" : "") + s.name, geometry,
           first && !output.empty() ? output : "none"});
      // The name is kept without the "*", because --delmonitor takes the plain name.
      names_.push_back(s.name);
      first = false;
    }
  }
  // Removes every monitor this object set, so the next test sees the server's own layout again.
  ~VirtualMonitors() {
    for (const std::string& name : names_) run({"--delmonitor", name});
  }

 private:
  // Runs xrandr with the given arguments and expects exit code 0. The first two arguments go into
  // the failure message.
  void run(const std::vector<std::string>& arguments) {
    std::vector<Text> texts;
    for (const std::string& a : arguments) texts.push_back(fromUtf8(a));
    EXPECT_EQ(waitForExit(startProgram(xrandr_, texts)), 0)
        << "xrandr " << arguments[0] << " " << arguments[1];
  }
  // The name of the screen's first output, "" when the server has none.
  static std::string firstOutput() {
    ::Display* d = XOpenDisplay(nullptr);
    // With no display there is no output name, and the caller then binds every monitor to "none".
    if (!d) return {};
    std::string name;
    XRRScreenResources* res = XRRGetScreenResources(d, DefaultRootWindow(d));
    if (res && res->noutput > 0) {
      if (XRROutputInfo* info = XRRGetOutputInfo(d, res, res->outputs[0])) {
        // The RandR name is not NUL-terminated, so it is copied by its nameLen.
        name.assign(info->name, static_cast<size_t>(info->nameLen));
        XRRFreeOutputInfo(info);
      }
    }
    if (res) XRRFreeScreenResources(res);
    XCloseDisplay(d);
    return name;
  }

  std::string xrandr_;
  std::vector<std::string> names_;
};

// A null MonitorRef reads as "(none)", so a missing monitor still gives a comparable, readable
// value.
Text nameOf(const MonitorRef& m) {
  return m ? m->name() : Text(u"(none)");
}

// Reads the window's _NET_WM_STATE atoms by name, as set by the window manager.
bool hasState(const QWidget& w, const std::string& state) {
  for (const std::string& s : x11::windowStates(static_cast<x11::WindowId>(w.winId()))) {
    if (s == state) return true;
  }
  return false;
}

}  // namespace

TEST(CoreDisplayX11, TwoVirtualMonitorsAndThePrimaryFallback) {
  VIX_REQUIRE_X11();
  const auto screen = x11::screenSize();
  ASSERT_TRUE(screen);
  // The left monitor takes the integer half of the width, and the right one takes the rest, so an
  // odd width still covers every column.
  const int half = screen->width / 2;
  CoreDisplay& display = core().display();
  {
    VirtualMonitors set({{"VIX-LEFT", 0, 0, half, screen->height, false},
                         {"VIX-RIGHT", half, 0, screen->width - half, screen->height, true}});
    CoreMonitors list = display.monitors();
    // Exactly two monitors, because the first virtual monitor takes over the real output.
    ASSERT_EQ(list.count(), 2);
    MonitorRef left = list.fromPoint(10, 10);
    MonitorRef right = list.fromPoint(half + 10, 10);
    EXPECT_EQ(nameOf(left), u"VIX-LEFT");
    EXPECT_EQ(nameOf(right), u"VIX-RIGHT");
    // The "*" given to xrandr makes VIX-RIGHT the primary.
    EXPECT_EQ(nameOf(list.primary()), u"VIX-RIGHT");
    right->unit(kUnitPixels);
    EXPECT_EQ(right->left(), half);
    EXPECT_EQ(right->width(), screen->width - half);
    // right is left + width, so it is the screen width. bottom is top + height, with top 0.
    EXPECT_EQ(right->right(), screen->width);
    EXPECT_EQ(right->bottom(), screen->height);
    right->unit(kUnitTwips);
    // In twips each pixel counts 15. With half = 960 the left edge is 14400.
    EXPECT_EQ(right->left(), half * 15);
  }
  {
    // No monitor marked primary: the first of the list stands in.
    VirtualMonitors set({{"VIX-LEFT", 0, 0, half, screen->height, false},
                         {"VIX-RIGHT", half, 0, screen->width - half, screen->height, false}});
    CoreMonitors list = display.monitors();
    ASSERT_EQ(list.count(), 2);
    ASSERT_TRUE(list.item(1));
    EXPECT_FALSE(list.item(1)->primary());
    EXPECT_FALSE(list.item(2)->primary());
    // item is 1-based. With no primary marked, primary() returns the same reference as item(1).
    EXPECT_EQ(list.primary(), list.item(1));
  }
}

TEST(CoreDisplayX11, WindowsMonitorTopMostAndMouse) {
  VIX_REQUIRE_X11();
  VIX_REQUIRE_X11_APP();
  const auto screen = x11::screenSize();
  ASSERT_TRUE(screen);
  const int half = screen->width / 2;
  VirtualMonitors set({{"VIX-LEFT", 0, 0, half, screen->height, true},
                       {"VIX-RIGHT", half, 0, screen->width - half, screen->height, false}});
  CoreDisplay& display = core().display();

  auto window = std::make_unique<QWidget>();
  window->setWindowTitle("core display probe");
  // The window is placed 40 pixels into the right monitor.
  window->setGeometry(half + 40, 60, 200, 100);
  window->show();
  ASSERT_TRUE(
      vix::testing::eventually([&] { return x11::isManaged(static_cast<x11::WindowId>(window->winId())); }));
  // The window manager may move the frame after mapping. The test waits until it sits right of the
  // split before asking for its monitor.
  ASSERT_TRUE(vix::testing::eventually([&] { return window->frameGeometry().x() > half; }));
  CoreMonitors list = display.monitors();
  EXPECT_EQ(nameOf(list.fromWindow(window.get())), u"VIX-RIGHT");
  // The window is found by its native X id, cast to int32_t.
  EXPECT_EQ(nameOf(list.fromHandle(int32_t(window->winId()))), u"VIX-RIGHT");
  // An id for no window with kMonitorNull gives no monitor, not a fallback.
  EXPECT_EQ(nameOf(list.fromHandle(0x7ffffff0, kMonitorNull)), u"(none)");

  display.topMost(window.get(), true);
  EXPECT_TRUE(vix::testing::eventually([&] { return hasState(*window, "_NET_WM_STATE_ABOVE"); }));
  const WId before = window->winId();
  display.topMost(window.get(), false);
  EXPECT_TRUE(vix::testing::eventually([&] { return !hasState(*window, "_NET_WM_STATE_ABOVE"); }));
  // Clearing the top-most flag changes the state of the existing window and does not create a new
  // native window.
  EXPECT_EQ(window->winId(), before);  // the same window, not made anew

  // desktop() is the root window id.
  EXPECT_EQ(display.desktop(), int32_t(x11::rootWindow()));
  struct Point {
    int x, y;
  } points[] = {{5, 7}, {half + 3, 20}, {screen->width - 1, screen->height - 1}};
  for (const Point& p : points) {
    ASSERT_TRUE(x11::warpPointer(p.x, p.y));
    // The sync flushes the pointer warp to the server before the position is read back.
    x11::sync();
    EXPECT_EQ(display.mouseX(), p.x);
    EXPECT_EQ(display.mouseY(), p.y);
  }
  // The capture size matches the request: 64 x 32 taken at the split.
  const QImage copy = display.capture(half, 0, 64, 32);
  EXPECT_EQ(copy.width(), 64);
  EXPECT_EQ(copy.height(), 32);
  // A zero-width area gives a null image.
  EXPECT_TRUE(display.capture(0, 0, 0, 10).isNull());
}
