/*
 * Tests the x11 module against a live X server, using HelperProcess to start another program whose
 * windows, given as title, class, position, size and colour fields, serve as foreign windows.
 * TestDisplay opens the tests' own Xlib connection to read back what the module wrote and to fake
 * input. eventually() polls conditions that depend on the window manager, for up to five seconds.
 * The last test points DISPLAY at no server, checks every service's failure value, then restores
 * DISPLAY and disconnects.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/x11/Display.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/Pointer.h"
#include "platform/x11/ScreenCapture.h"
#include "platform/x11/ScreenSaver.h"
#include "platform/x11/Windows.h"
#include "testing/HelperProcess.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace vix::x11;
using vix::testing::HelperProcess;

namespace {

// The window manager answers requests in its own time: polls for at most five seconds.
bool eventually(const std::function<bool()>& done) {
  // Polls every 10 ms and returns true as soon as the condition holds, or false once the deadline
  // passes.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Uses the atom names that windowStates reads from _NET_WM_STATE.
bool hasState(WindowId w, const std::string& state) {
  auto states = windowStates(w);
  return std::find(states.begin(), states.end(), state) != states.end();
}

// Xlib of the tests themselves, to read back what the module wrote.
class TestDisplay {
 public:
  // d_ is null when no server can be reached, and the destructor then closes nothing.
  TestDisplay() : d_(XOpenDisplay(nullptr)) {}
  ~TestDisplay() {
    if (d_) XCloseDisplay(d_);
  }
  ::Display* get() const { return d_; }

 private:
  ::Display* d_;
};

}  // namespace

TEST(WindowsX11, NamesAndClassesOfForeignWindows) {
  VIX_REQUIRE_X11();
  HelperProcess helper({"--window", "Editor - Notes|VixProbe|40|40|120|80|808080"});
  ASSERT_TRUE(helper.waitReady());
  WindowId w = helper.windows.at(0);
  EXPECT_TRUE(windowExists(w));
  EXPECT_EQ(windowName(w), "Editor - Notes");
  EXPECT_EQ(windowClass(w), "VixProbe");

  // For each title, the expected WM_NAME bytes are Latin-1 when possible. nullptr means WM_NAME
  // should hold the UTF-8 title itself, because € lies beyond U+00FF.
  struct Case {
    const char* title;
    const char* wmName;  // WM_NAME as Latin-1 where it can be
  } cases[] = {{"Grüße",
                "Gr\xfc\xdf"
                "e"},
               {"Preis 5 €", nullptr},
               {"", ""}};
  TestDisplay t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(setWindowName(w, c.title));
    EXPECT_EQ(windowName(w), c.title);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    // The length is counted in 32-bit units, so 100 covers 400 bytes, which is enough for every
    // title here.
    ASSERT_EQ(XGetWindowProperty(t.get(), w, XA_WM_NAME, 0, 100, False, AnyPropertyType, &type, &format,
                                 &count, &after, &raw),
              Success);
    std::string stored(reinterpret_cast<char*>(raw), count);
    if (raw) XFree(raw);
    EXPECT_EQ(stored, c.wmName ? c.wmName : c.title);
  }
  // The tests use 0x7FFFFFF as an id that names no window.
  EXPECT_EQ(windowName(0x7FFFFFF), "");
  EXPECT_EQ(windowClass(0x7FFFFFF), "");
  EXPECT_FALSE(windowExists(0x7FFFFFF));
}

TEST(WindowsX11, ChildrenComeTopFirstAndParentsSkipTheFrame) {
  VIX_REQUIRE_X11();
  HelperProcess helper(
      {"--window", "Tree|VixProbe|40|40|120|80|808080", "--child", "first|A", "--child", "second|B"});
  ASSERT_TRUE(helper.waitReady());
  WindowId top = helper.windows.at(0);
  ASSERT_EQ(helper.children.size(), 2u);
  // The second child was created after the first, and X stacks a new window above its siblings, so
  // it comes first.
  EXPECT_EQ(childrenTopFirst(top), (std::vector<WindowId>{helper.children[1], helper.children[0]}));
  // The manager lists the window in its own time, and parentWindow only reads the frame as no
  // parent once that has happened.
  ASSERT_TRUE(eventually([&] { return isManaged(top); }));
  EXPECT_EQ(parentWindow(top), 0u) << "the manager's frame reads as no parent";
  EXPECT_EQ(parentWindow(helper.children[0]), top);

  // Unmapped, so the window manager leaves it alone while it sits on the root.
  TestDisplay t;
  XUnmapWindow(t.get(), helper.children[0]);
  XSync(t.get(), False);
  // Parent 0 moves the child to the root, where parentWindow reports 0 because the root counts as
  // no parent.
  ASSERT_TRUE(reparentWindow(helper.children[0], 0));
  EXPECT_EQ(parentWindow(helper.children[0]), 0u);
  EXPECT_TRUE(std::ranges::count(childrenTopFirst(rootWindow()), helper.children[0]) == 1);
  ASSERT_TRUE(reparentWindow(helper.children[0], top));
  EXPECT_EQ(parentWindow(helper.children[0]), top);
  // Reparenting fails when the window's attributes cannot be read.
  EXPECT_FALSE(reparentWindow(0x7FFFFFF, top));
}

TEST(WindowsX11, StatesOpacityAndInputShapeReadBack) {
  VIX_REQUIRE_X11();
  // The manager takes no attention request for the active window: the first of two windows
  // is the one the second has taken the focus from.
  HelperProcess helper(
      {"--window", "States|VixProbe|40|40|120|80|808080", "--window", "Other|VixProbe|240|40|120|80|808080"});
  ASSERT_TRUE(helper.waitReady());
  WindowId w = helper.windows.at(0);
  ASSERT_TRUE(eventually([&] { return isManaged(w) && isManaged(helper.windows.at(1)); }));
  ASSERT_TRUE(activateWindow(helper.windows.at(1)));

  // The window is mapped and managed, so both states go through client messages, and the results
  // are polled.
  for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_DEMANDS_ATTENTION"}) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(setWindowState(w, state, true));
    EXPECT_TRUE(eventually([&] { return hasState(w, state); }));
    ASSERT_TRUE(setWindowState(w, state, false));
    EXPECT_TRUE(eventually([&] { return !hasState(w, state); }));
  }

  // Each value survives the 0..255 to 32-bit scaling and back. For example, 225 is stored as
  // 0xE1E1E1E1 and reads back as 225.
  for (int opacity : {0, 225, 255}) {
    ASSERT_TRUE(setWindowOpacity(w, opacity));
    EXPECT_EQ(windowOpacity(w), opacity);
  }
  ASSERT_TRUE(setWindowOpacity(w, std::nullopt));
  EXPECT_EQ(windowOpacity(w), std::nullopt);

  // A window starts with its default input region, which is not empty.
  EXPECT_FALSE(inputTransparent(w));
  ASSERT_TRUE(setInputTransparent(w, true));
  EXPECT_TRUE(inputTransparent(w));
  ASSERT_TRUE(setInputTransparent(w, false));
  EXPECT_FALSE(inputTransparent(w));
  EXPECT_FALSE(setInputTransparent(0x7FFFFFF, true));
}

TEST(WindowsX11, UnmappedWindowsCarryTheirStateAsProperty) {
  VIX_REQUIRE_X11();
  // The window stays unmapped, so setWindowState writes _NET_WM_STATE directly and the read-back
  // needs no polling.
  HelperProcess helper({"--unmapped", "--window", "Hidden|VixProbe|40|40|120|80|808080"});
  ASSERT_TRUE(helper.waitReady());
  WindowId w = helper.windows.at(0);
  ASSERT_TRUE(setWindowState(w, "_NET_WM_STATE_ABOVE", true));
  EXPECT_EQ(windowStates(w), std::vector<std::string>{"_NET_WM_STATE_ABOVE"});
  ASSERT_TRUE(setWindowState(w, "_NET_WM_STATE_ABOVE", false));
  EXPECT_TRUE(windowStates(w).empty());
}

TEST(WindowsX11, WindowRectangleIncludesTheFrame) {
  VIX_REQUIRE_X11();
  HelperProcess helper({"--window", "Rect|VixProbe|100|120|200|150|808080"});
  ASSERT_TRUE(helper.waitReady());
  WindowId w = helper.windows.at(0);
  ASSERT_TRUE(eventually([&] { return isManaged(w); }));
  TestDisplay t;
  // The width exceeds the 200 pixels of the client area only once the manager's frame extents are
  // included.
  ASSERT_TRUE(eventually([&] { return windowRect(w) && windowRect(w)->right - windowRect(w)->left > 200; }));
  Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(t.get(), w, DefaultRootWindow(t.get()), 0, 0, &x, &y, &child);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(t.get(), w, XInternAtom(t.get(), "_NET_FRAME_EXTENTS", False), 0, 4, False,
                     AnyPropertyType, &type, &format, &count, &after, &data);
  ASSERT_EQ(count, 4u);
  long* e = reinterpret_cast<long*>(data);
  // Builds the expected rectangle from the tests' own reading of the position and
  // _NET_FRAME_EXTENTS, in the order left, right, top, bottom. The border is taken as zero.
  Rect expected{x - int(e[0]), y - int(e[2]), x + 200 + int(e[1]), y + 150 + int(e[3])};
  XFree(data);
  EXPECT_EQ(windowRect(w), expected);
  EXPECT_EQ(windowRect(0x7FFFFFF), std::nullopt);
}

TEST(CaptureX11, WindowOfKnownColourPixelByPixel) {
  VIX_REQUIRE_X11();
  HelperProcess helper({"--window", "Colour|VixProbe|300|200|64|48|3366cc"});
  ASSERT_TRUE(helper.waitReady());
  WindowId w = helper.windows.at(0);
  TestDisplay t;
  ASSERT_TRUE(eventually([&] { return isManaged(w); }));
  // Raising the window and waiting 100 ms gives it time to be painted before the capture.
  XRaiseWindow(t.get(), w);
  XSync(t.get(), False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(t.get(), w, DefaultRootWindow(t.get()), 0, 0, &x, &y, &child);

  for (auto method : {ScreenCapture::Method::SharedMemory, ScreenCapture::Method::GetImage}) {
    SCOPED_TRACE(method == ScreenCapture::Method::SharedMemory ? "shared memory" : "XGetImage");
    ScreenCapture capture(method);
    Image image;
    ASSERT_TRUE(capture.grab(x, y, 64, 48, image));
    EXPECT_EQ(capture.lastMethod(), method);
    ASSERT_EQ(image.pixels.size(), 64u * 48u);
    // Every pixel of the grab is the window's colour, with opaque alpha.
    EXPECT_EQ(std::ranges::count(image.pixels, 0xFF3366CCu), 64 * 48);
    // One pixel more on each side is no longer the window.
    ASSERT_TRUE(capture.grab(x - 1, y - 1, 66, 50, image));
    // The 66×50 grab still holds exactly 64×48 matching pixels, so the one-pixel ring around it
    // must differ.
    EXPECT_EQ(std::ranges::count(image.pixels, 0xFF3366CCu), 64 * 48);
  }
}

TEST(CaptureX11, PartsOutsideTheScreenAreBlack) {
  VIX_REQUIRE_X11();
  auto size = screenSize();
  ASSERT_TRUE(size);
  ScreenCapture capture;
  Image image;
  // The region runs from x = width−2 to width+3 and from y = −3 to 1. Pixel (5, 0) lies right of
  // and above the screen, and pixel (3, 4) lies right of it.
  ASSERT_TRUE(capture.grab(size->width - 2, -3, 6, 5, image));
  EXPECT_EQ(image.width, 6);
  EXPECT_EQ(image.pixel(5, 0), 0xFF000000u);
  EXPECT_EQ(image.pixel(3, 4), 0xFF000000u);
  ASSERT_TRUE(capture.grabScreen(image));
  EXPECT_EQ(image.width, size->width);
  EXPECT_EQ(image.height, size->height);
  // A grab of zero width fails.
  EXPECT_FALSE(capture.grab(0, 0, 0, 5, image));
}

TEST(PointerX11, BarriersStopMotionAndWarpsClampThemselves) {
  VIX_REQUIRE_X11();
  TestDisplay t;
  int xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(t.get(), &xtestEvent, &xtestError, &major, &minor));
  ASSERT_TRUE(warpPointer(200, 150));
  // The right and bottom edges are exclusive, so the reachable corner is (299, 199).
  ASSERT_TRUE(confinePointer(Rect{100, 100, 300, 200}));
  EXPECT_EQ(pointerConfinement(), (Rect{100, 100, 300, 200}));

  struct Move {
    int dx, dy, x, y;
  } moves[] = {{500, 0, 299, 150}, {0, 500, 299, 199}, {-900, 0, 100, 199}, {0, -900, 100, 100}};
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.dx << "," << m.dy);
    // Small steps, as a real mouse moves.
    for (int i = 0; i < 20; ++i) XTestFakeRelativeMotionEvent(t.get(), m.dx / 20, m.dy / 20, CurrentTime);
    XSync(t.get(), False);
    EXPECT_TRUE(eventually([&] {
      auto p = pointerState();
      return p && p->x == m.x && p->y == m.y;
    }));
  }

  // A warp outside the confinement is clamped to (299, 100).
  ASSERT_TRUE(warpPointer(1000, 5));
  auto p = pointerState();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, 299);
  EXPECT_EQ(p->y, 100);

  // Confining to a rectangle the pointer is outside of brings it in.
  ASSERT_TRUE(confinePointer(Rect{400, 400, 410, 420}));
  p = pointerState();
  EXPECT_EQ(p->x, 400);
  EXPECT_EQ(p->y, 400);

  auto size = screenSize();
  // A rectangle covering the whole screen reads back as no confinement.
  ASSERT_TRUE(confinePointer(Rect{0, 0, size->width, size->height}));
  EXPECT_EQ(pointerConfinement(), std::nullopt);
  ASSERT_TRUE(warpPointer(700, 600));
  EXPECT_EQ(pointerState()->x, 700);
  EXPECT_FALSE(pointerState()->anyButtonDown);
}

TEST(ScreenSaverX11, SwitchesOffAndOnAgain) {
  VIX_REQUIRE_X11();
  TestDisplay t;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  // The server's screen-saver settings are saved here and restored at the end, because the test
  // changes them.
  XGetScreenSaver(t.get(), &timeout, &interval, &blanking, &exposures);
  ASSERT_TRUE(setScreenSaverEnabled(true));
  EXPECT_EQ(screenSaverEnabled(), true);
  ASSERT_TRUE(setScreenSaverEnabled(false));
  EXPECT_EQ(screenSaverEnabled(), false);
  ASSERT_TRUE(setScreenSaverEnabled(true));
  EXPECT_EQ(screenSaverEnabled(), true);
  XSetScreenSaver(t.get(), timeout, interval, blanking, exposures);
  XSync(t.get(), False);
}

TEST(RootBackgroundX11, PictureIsAnnouncedAndShown) {
  VIX_REQUIRE_X11();
  TestDisplay t;
  Atom rootId = XInternAtom(t.get(), "_XROOTPMAP_ID", False);
  auto readId = [&] {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long id = 0;
    if (XGetWindowProperty(t.get(), DefaultRootWindow(t.get()), rootId, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        count == 1) {
      id = *reinterpret_cast<long*>(data);
    }
    if (data) XFree(data);
    return id;
  };
  // A 2×2 picture tiles the whole root, so the screen's bottom-right pixel shows its colour.
  ASSERT_TRUE(setRootBackground(std::vector<uint32_t>(4, 0xFFC02040u), 2, 2));
  long first = readId();
  EXPECT_NE(first, 0);
  auto size = screenSize();
  ScreenCapture capture;
  Image image;
  ASSERT_TRUE(capture.grab(size->width - 1, size->height - 1, 1, 1, image));
  EXPECT_EQ(image.pixel(0, 0), 0xFFC02040u);
  ASSERT_TRUE(setRootBackground(std::vector<uint32_t>(4, 0xFF102030u), 2, 2));
  // Each call creates a new pixmap, so the announced id changes.
  EXPECT_NE(readId(), first);
  ASSERT_TRUE(setRootBackground({}, 0, 0));
  EXPECT_EQ(readId(), 0);
  // Three pixels cannot fill a 2×2 image, so the call fails.
  EXPECT_FALSE(setRootBackground(std::vector<uint32_t>(3), 2, 2));
}

// A server always reports at least one monitor, each inside the screen.
TEST(MonitorsX11, EveryMonitorLiesOnTheScreen) {
  // This test runs without VIX_REQUIRE_X11 and asserts that a screen size is available.
  const auto screen = screenSize();
  ASSERT_TRUE(screen);
  const std::vector<Monitor> list = monitors();
  ASSERT_FALSE(list.empty());
  for (const Monitor& m : list) {
    SCOPED_TRACE(m.name);
    EXPECT_FALSE(m.name.empty());
    EXPECT_GT(m.width, 0);
    EXPECT_GT(m.height, 0);
    EXPECT_GE(m.x, 0);
    EXPECT_GE(m.y, 0);
    EXPECT_LE(m.x + m.width, screen->width);
    EXPECT_LE(m.y + m.height, screen->height);
  }
}

// Without a server every service answers its failure value.
TEST(X11NoServer, EveryServiceFailsQuietly) {
  // DISPLAY is saved here so it can be restored after the loop.
  const char* old = getenv("DISPLAY");
  std::string saved = old ? old : "";
  // The first pass runs with DISPLAY unset, and the second with a display number that no server is
  // expected to answer.
  for (const char* display : {static_cast<const char*>(nullptr), ":98765"}) {
    SCOPED_TRACE(display ? display : "(unset)");
    if (display) {
      setenv("DISPLAY", display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    // disconnect() comes after each change of DISPLAY, and again after DISPLAY is restored at the
    // end.
    disconnect();
    EXPECT_FALSE(available());
    EXPECT_EQ(rootWindow(), 0u);
    EXPECT_EQ(screenSize(), std::nullopt);
    // sync() has no result to check, so it only has to return.
    vix::x11::sync();
    EXPECT_FALSE(windowExists(1));
    EXPECT_TRUE(childrenTopFirst(1).empty());
    EXPECT_EQ(windowName(1), "");
    EXPECT_FALSE(setWindowName(1, "x"));
    EXPECT_EQ(windowClass(1), "");
    EXPECT_EQ(parentWindow(1), 0u);
    EXPECT_FALSE(reparentWindow(1, 2));
    EXPECT_FALSE(isManaged(1));
    EXPECT_FALSE(activateWindow(1));
    EXPECT_TRUE(windowStates(1).empty());
    EXPECT_FALSE(setWindowState(1, "_NET_WM_STATE_ABOVE", true));
    EXPECT_EQ(windowOpacity(1), std::nullopt);
    EXPECT_FALSE(setWindowOpacity(1, 3));
    EXPECT_FALSE(inputTransparent(1));
    EXPECT_FALSE(setInputTransparent(1, true));
    EXPECT_EQ(windowRect(1), std::nullopt);
    EXPECT_FALSE(setRootBackground({}, 0, 0));
    EXPECT_EQ(pointerState(), std::nullopt);
    EXPECT_FALSE(warpPointer(1, 1));
    EXPECT_FALSE(confinePointer(Rect{0, 0, 5, 5}));
    EXPECT_EQ(pointerConfinement(), std::nullopt);
    EXPECT_EQ(screenSaverEnabled(), std::nullopt);
    EXPECT_FALSE(setScreenSaverEnabled(true));
    ScreenCapture capture;
    Image image;
    EXPECT_FALSE(capture.grab(0, 0, 4, 4, image));
    EXPECT_FALSE(capture.grabScreen(image));
    EXPECT_TRUE(monitors().empty());
  }
  if (old) {
    setenv("DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  disconnect();
}
