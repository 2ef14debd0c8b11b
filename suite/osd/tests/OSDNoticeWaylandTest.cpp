// A notice on a Wayland desktop (scripts/wayland-session): the program's windows go to
// Xwayland, and the notice stands whole on the primary screen without taking the focus.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <cstdio>
#include <optional>

#include "platform/forms/Application.h"
#include "platform/x11/Windows.h"
#include "suite/osd/OSDClient.h"
#include "suite/osd/OSDEngine.h"
#include "suite/osd/tests/OSDTestSupport.h"
#include "testing/WaylandSession.h"
#include "testing/WinuiTestSupport.h"

using namespace vix;
using namespace vix::testing;

TEST(OSDNoticeWayland, OnXwaylandWithoutTheFocus) {
  VIX_REQUIRE_WAYLAND();
  forms::ensureApplication();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  RuntimeFolderScope runtime;
  OSDEngine engine;
  engine.start();
  QSignalSpy shown(&engine, &OSDEngine::noticeShown);
  OSDClient client;
  ASSERT_TRUE(client.notice(1, true, 30));
  ASSERT_TRUE(vix::testing::eventually([&] { return shown.count() == 1 && engine.notice(); }));
  OSDNotice* notice = engine.notice();
  const auto id = static_cast<x11::WindowId>(notice->winId());
  const QRect area = QGuiApplication::primaryScreen()->geometry();
  const std::optional<x11::Rect> rect = settledRect(id);
  ASSERT_TRUE(rect) << "the notice was never placed";
  // Wherever the compositor put it (the README reports it), the notice stands whole on the
  // primary screen.
  std::printf("The notice under sway: %d,%d %dx%d on a %dx%d output\n", rect->left, rect->top,
              rect->right - rect->left, rect->bottom - rect->top, area.width(), area.height());
  EXPECT_GE(rect->left, area.left());
  EXPECT_GE(rect->top, area.top());
  EXPECT_LE(rect->right, area.right() + 1);
  EXPECT_LE(rect->bottom, area.bottom() + 1);
  EXPECT_NE(QGuiApplication::focusWindow(), notice->windowHandle()) << "the notice takes no focus";

  ASSERT_TRUE(client.notice(1, false, -1));
  EXPECT_TRUE(vix::testing::eventually([&] { return engine.notice() == nullptr; }));
  client.close();
}
