/*
 * Tests cls_Mouse against a live X11 display: reading and writing the pointer position,
 * differences between reads, stepped moves, confinement to a rectangle or a window, and hit tests
 * over controls. Each fixture test starts with no confinement and the pointer at (0,0). TearDown
 * lifts confinement again, so a failing test cannot leave the pointer trapped. A last test
 * switches the session screen saver off and on.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QWidget>

#include <vector>

#include "platform/runtime/Pump.h"
#include "platform/x11/Pointer.h"
#include "testing/HelperProcess.h"
#include "testing/WinuiTestSupport.h"
#include "winui/cls_APIGUI.h"
#include "winui/cls_Mouse.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APISystem.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace vix;

namespace {

class MouseX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    VIX_REQUIRE_X11();
    VIX_REQUIRE_X11_APP();
    x11::confinePointer(std::nullopt);
    x11::warpPointer(0, 0);
  }
  void TearDown() override { x11::confinePointer(std::nullopt); }
};

}  // namespace

TEST_F(MouseX11, ReadsWritesAndDifferences) {
  x11::warpPointer(200, 100);
  cls_Mouse mouse;
  EXPECT_EQ(mouse.DX(), 0);
  EXPECT_EQ(mouse.DY(), 0);
  x11::warpPointer(210, 100);
  // Warping from 200 to 210 yields DX 10. The next read yields 0, so each read measures from the
  // previous one.
  EXPECT_EQ(mouse.DX(), 10);
  EXPECT_EQ(mouse.DX(), 0);
  EXPECT_EQ(mouse.DY(), 0);
  // Writing one axis keeps the other, so X stays at 210.
  mouse.Y(150);
  EXPECT_EQ(mouse.X(), 210);
  EXPECT_EQ(mouse.Y(), 150);
  mouse.X(20);
  EXPECT_EQ(mouse.X(), 20);
  EXPECT_EQ(mouse.Y(), 150);
  mouse.SETPOS(33, 44);
  int32_t x = 0, y = 0;
  mouse.GETPOS(x, y);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
}

TEST_F(MouseX11, MoveGlidesInSteps) {
  cls_Mouse mouse;
  // Every step lets events run three times: the hook sees where the cursor stands.
  std::vector<std::pair<int, int>> seen;
  auto old = setPumpHook([&] {
    auto p = x11::pointerState();
    if (p && (seen.empty() || seen.back() != std::pair{p->x, p->y})) seen.emplace_back(p->x, p->y);
  });
  mouse.MOVE(3, 4);
  // The first entry is the start position, recorded by the first pump before the cursor moves.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 4}}));
  seen.clear();
  mouse.MOVE(100, 50, 0);
  // With zero steps the hook records nothing, so the jump runs no events.
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(mouse.X(), 100);
  EXPECT_EQ(mouse.Y(), 50);
  mouse.MOVE(104, 50, 2);
  // Two steps from 100 to 104 land at 102, then 104.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{102, 50}, {104, 50}}));
  setPumpHook(old);
}

TEST_F(MouseX11, RangeStopsThePointerAtItsBorder) {
  ::Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  cls_Mouse mouse;
  mouse.SETPOS(150, 150);
  mouse.RANGE.BORDER(100, 100, 300, 200);
  // Forty moves of 25 would push the pointer 1000 further on both axes, but it stops at 299,199,
  // the last pixel inside the border.
  for (int i = 0; i < 40; ++i) XTestFakeRelativeMotionEvent(d, 25, 25, CurrentTime);
  XSync(d, False);
  // The faked motion reaches the server asynchronously, hence the polling.
  EXPECT_TRUE(vix::testing::eventually([&] { return mouse.X() == 299 && mouse.Y() == 199; }))
      << mouse.X() << "," << mouse.Y();
  // Setting the position keeps to the range, as the barriers cannot stop a warp.
  mouse.SETPOS(5, 5);
  EXPECT_EQ(mouse.X(), 100);
  EXPECT_EQ(mouse.Y(), 100);
  mouse.MOVE(1000, 150, 3);
  // MOVE is clamped to the range as well.
  EXPECT_EQ(mouse.X(), 299);

  mouse.RANGE.FREE();
  EXPECT_EQ(x11::pointerConfinement(), std::nullopt);
  mouse.SETPOS(900, 700);
  EXPECT_EQ(mouse.X(), 900);
  XCloseDisplay(d);
}

TEST_F(MouseX11, RangeOfAWindowAndOverAControl) {
  QWidget form;
  form.setGeometry(400, 300, 300, 200);
  auto* label = new QLabel("Ziel", &form);
  label->setGeometry(20, 30, 100, 40);
  form.show();
  // Waits until the window manager has framed the window, so positions are read from settled
  // geometry.
  ASSERT_TRUE(vix::testing::eventually([&] {
    return form.internalWinId() && x11::isManaged(x11::WindowId(form.internalWinId())) &&
           form.frameGeometry() != form.geometry();
  }));
  cls_Mouse mouse;
  cls_APIGUI& gui = API().GUI();
  const int right = gui.POSRIGHT(label);
  const int top = gui.POSTOP(label);
  mouse.SETPOS(right, top);
  EXPECT_TRUE(mouse.OVER(label));
  // The label's right edge still counts as over it; one pixel further only the form does.
  mouse.SETPOS(right + 1, top);
  EXPECT_FALSE(mouse.OVER(label));
  EXPECT_TRUE(mouse.OVER(&form));

  mouse.RANGE.OBJECT(&form);
  auto rect = x11::windowRect(x11::WindowId(form.internalWinId()));
  ASSERT_TRUE(rect);
  EXPECT_EQ(x11::pointerConfinement(), rect);
  mouse.SETPOS(0, 0);
  EXPECT_EQ(mouse.X(), rect->left);
  EXPECT_EQ(mouse.Y(), rect->top);
}

TEST(APISystemX11, ScreenSaverSwitchesForTheSession) {
  VIX_REQUIRE_X11();
  // The setting lasts for the whole session, so it is saved here and restored at the end.
  const bool before = API().SYSTEM().SCREENSAVER();
  API().SYSTEM().SCREENSAVER(false);
  EXPECT_FALSE(API().SYSTEM().SCREENSAVER());
  API().SYSTEM().SCREENSAVER(true);
  EXPECT_TRUE(API().SYSTEM().SCREENSAVER());
  API().SYSTEM().SCREENSAVER(before);
}
