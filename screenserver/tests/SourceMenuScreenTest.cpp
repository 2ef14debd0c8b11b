// The server toolbar's source menu on a real screen, under openbox (scripts/x11-session) and
// under sway through Xwayland (scripts/wayland-session): while the menu is open, nothing but
// the menu covers the toolbar, and the point window behind the menu stays a point that no
// window manager framed or grew. With VIX_TEST_SCREENSHOTS naming a folder, the pictures of
// the screen before and during the menu are kept there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "platform/x11/Windows.h"
#include "screenserver/app/frm_AppToolbar.h"
#include "screenserver/tests/ServerFixture.h"
#include "suite/core/CoreDisplay.h"
#include "suite/ombr/OmbrPopup.h"
#include "testing/RunProcess.h"
#include "testing/ServerShotSupport.h"
#include "testing/WaylandSession.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using namespace std::chrono_literals;

namespace {

// The pointer stands this far below the toolbar's left end, so the menu opens below the bar
// and every pixel of the bar stays in sight.
constexpr int kBelow = 12;

class SourceMenuOnScreen : public ServerSandbox {
 protected:
  void SetUp() override {
    if (QApplication::instance() && QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "Qt runs offscreen in this process; run the screen tests on their own";
    if (!std::getenv("DISPLAY") || !x11::available()) {
      if (std::getenv("VIX_X11_REQUIRED") || std::getenv("VIX_WAYLAND_REQUIRED"))
        FAIL() << "no X server although the session script runs";
      GTEST_SKIP() << "needs an X server (scripts/x11-session or scripts/wayland-session)";
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    // Before the sandbox, which would otherwise start Qt offscreen.
    forms::ensureApplication();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "Qt is not on the X server";
    ServerSandbox::SetUp();
    sandboxed_ = true;
    start();

    AppToolbarContext context;
    context.ombr = &ombr_;
    context.mode = 0;
    context.end = [](int) {};
    bar_ = std::make_shared<frm_AppToolbar>(std::move(context));
    bar_->showModeless();
    ASSERT_TRUE(waitFor(5s, [this] { return bar_->hasPainted(); }));
    const std::optional<x11::Rect> rect = settledRect(bar_->winId());
    ASSERT_TRUE(rect) << "the toolbar did not settle";
    bar_rect_ = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  }

  void TearDown() override {
    if (bar_) bar_->hide();
    bar_.reset();
    pumpEvents();
    if (sandboxed_) ServerSandbox::TearDown();
  }

  // The whole screen as it is shown: on a Wayland desktop the compositor's picture (grim),
  // since Xwayland alone does not know what the compositor shows; otherwise the X server's.
  QImage screen(const char* pName) {
    QImage picture;
    if (waylandSession()) {
      const std::string file = folder_.at(std::string(pName) + ".png");
      const ProcessResult grim = runProcess("/usr/bin/grim", {file}, {}, 20s);
      EXPECT_EQ(grim.status, 0) << grim.err;
      picture.load(QString::fromStdString(file));
    } else {
      const std::optional<x11::Size> size = x11::screenSize();
      if (size) picture = core().display().capture(0, 0, size->width, size->height);
    }
    if (const char* keep = std::getenv("VIX_TEST_SCREENSHOTS"); keep && !picture.isNull()) {
      const QString name =
          QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
      picture.save(QDir(QString::fromLocal8Bit(keep)).filePath(name + '-' + pName + ".png"));
    }
    return picture;
  }

  bool movePointerTo(QPoint pAt) {
    return waylandSession() ? movePointer(pAt.x(), pAt.y()) : x11::warpPointer(pAt.x(), pAt.y());
  }

  void checkTheMenuCoversNothingElse() {
    ASSERT_TRUE(movePointerTo(bar_rect_.bottomLeft() + QPoint(0, kBelow)));
    waitFor(300ms);
    const QImage before = screen("before");
    ASSERT_FALSE(before.isNull());

    QImage during;
    QRect menu;
    std::optional<x11::Rect> point;
    bool opened = false;
    host_.add("frm_OmbrPopup", [&](forms::Form& pForm) {
      auto& popup = static_cast<OmbrPopup&>(pForm);
      opened = waitFor(5s, [&] { return popup.mnu_Popup->isVisible(); });
      if (!opened) return;
      // The compositor's picture follows the X server's a little later.
      waitFor(500ms);
      menu = popup.mnu_Popup->geometry();
      point = x11::windowRect(popup.winId());
      during = screen("menu");
      popup.mnu_Popup->hide();
    });
    bar_->bar_Tools_Click(u"SOURCE");
    ASSERT_TRUE(waitFor(20s, [&] { return host_.pending() == 0 && !host_.log().empty(); }))
        << "the source menu did not come";
    ASSERT_TRUE(opened) << "the menu did not open";
    EXPECT_EQ(host_.log().back().caption, "QUELLE");
    ASSERT_FALSE(during.isNull());
    ASSERT_EQ(during.size(), before.size());

    ASSERT_TRUE(point);
    EXPECT_LE(point->right - point->left, 1) << "the window behind the menu was grown";
    EXPECT_LE(point->bottom - point->top, 1) << "the window behind the menu was grown";

    // Every pixel of the toolbar outside the menu is as it was before the menu opened.
    const QRect spared = menu.adjusted(-2, -2, 2, 2);
    int changed = 0;
    QRect where;
    for (int y = bar_rect_.top(); y <= bar_rect_.bottom(); ++y) {
      for (int x = bar_rect_.left(); x <= bar_rect_.right(); ++x) {
        if (spared.contains(x, y) || !before.rect().contains(x, y)) continue;
        if (nearColour(during.pixel(x, y), before.pixel(x, y), 8)) continue;
        ++changed;
        where |= QRect(x, y, 1, 1);
      }
    }
    EXPECT_EQ(changed, 0) << "covered: " << where.x() << "," << where.y() << " " << where.width() << "x"
                          << where.height() << " of the toolbar at " << bar_rect_.x() << "," << bar_rect_.y();
    EXPECT_GT(menu.width(), 50) << "the menu itself was shown";
  }

  std::shared_ptr<frm_AppToolbar> bar_;
  QRect bar_rect_;
  bool sandboxed_ = false;
};

class SourceMenuX11 : public SourceMenuOnScreen {};
class SourceMenuWayland : public SourceMenuOnScreen {
 protected:
  void SetUp() override {
    VIX_REQUIRE_WAYLAND();
    SourceMenuOnScreen::SetUp();
  }
};

TEST_F(SourceMenuX11, OnlyTheMenuCoversTheToolbar) {
  checkTheMenuCoversNothingElse();
}

TEST_F(SourceMenuWayland, OnlyTheMenuCoversTheToolbarOnXwayland) {
  checkTheMenuCoversNothingElse();
}

}  // namespace
