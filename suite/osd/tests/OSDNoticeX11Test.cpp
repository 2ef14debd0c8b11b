// A notice on a real X server with its window manager: above the other windows, without the
// focus, in the lower right corner of the primary screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include <algorithm>

#include "platform/x11/Windows.h"
#include "suite/osd/OSDClient.h"
#include "suite/osd/OSDEngine.h"
#include "suite/osd/tests/OSDTestSupport.h"
#include "testing/HelperProcess.h"
#include "testing/WinuiTestSupport.h"

using namespace vix;
using namespace vix::testing;

TEST(OSDNoticeX11, AboveEverythingWithoutFocusInTheCorner) {
  VIX_REQUIRE_X11();
  VIX_REQUIRE_X11_APP();
  RuntimeFolderScope runtime;
  // A managed, active window of this process, so the test can show the notice does not take the
  // focus from it.
  QWidget other;
  other.setWindowTitle("osd focus probe");
  other.setGeometry(100, 100, 300, 200);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(
      vix::testing::eventually([&] { return x11::isManaged(static_cast<x11::WindowId>(other.winId())); }));

  OSDEngine engine;
  engine.start();
  QSignalSpy shown(&engine, &OSDEngine::noticeShown);
  OSDClient client;
  ASSERT_TRUE(client.notice(1, true, 30));
  ASSERT_TRUE(vix::testing::eventually([&] { return shown.count() == 1 && engine.notice(); }));
  OSDNotice* notice = engine.notice();
  const auto id = static_cast<x11::WindowId>(notice->winId());
  // The window manager must manage the notice before its state and geometry mean anything.
  ASSERT_TRUE(vix::testing::eventually([&] { return x11::isManaged(id); }));
  ASSERT_TRUE(vix::testing::eventually([&] {
    const auto states = x11::windowStates(id);
    // _NET_WM_STATE_ABOVE keeps the notice over normal windows such as the probe.
    return std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE") != states.end();
  }));
  EXPECT_NE(QGuiApplication::focusWindow(), notice->windowHandle()) << "the notice takes no focus";
  // availableGeometry leaves out panels, so the notice must fit inside the usable area.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = notice->frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << "inside the primary screen";
  // Centre to the right of and below the screen centre places the notice in the lower right
  // quarter.
  EXPECT_GT(frame.center().x(), area.center().x());
  EXPECT_GT(frame.center().y(), area.center().y());

  // Withdraws kind 1; the engine must then hold no notice.
  ASSERT_TRUE(client.notice(1, false, -1));
  EXPECT_TRUE(vix::testing::eventually([&] { return engine.notice() == nullptr; }));
  client.close();
}
