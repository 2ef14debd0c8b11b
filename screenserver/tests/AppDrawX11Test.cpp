// The annotation window under Xvfb with openbox: maximised over the whole screen, drawn on the
// toolbox's real capture, in which the toolbar is absent; the toolbar unmapped while the
// window is open and mapped again after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Windows.h"
#include "screenserver/app/cTools.h"
#include "screenserver/app/frm_AppDraw.h"
#include "screenserver/shot/ShotScreen.h"
#include "testing/HelperProcess.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>

namespace vix::screenserver {
namespace {

using namespace std::chrono_literals;

bool viewable(WId pWindow) {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XWindowAttributes attributes{};
  const bool ok = XGetWindowAttributes(d, static_cast<::Window>(pWindow), &attributes) != 0;
  XCloseDisplay(d);
  return ok && attributes.map_state == IsViewable;
}

TEST(AppDrawX11, MaximisedOverTheScreenWithTheToolbarHidden) {
  VIX_REQUIRE_X11();
  forms::ensureApplication();
  const std::optional<x11::Size> screen = x11::screenSize();
  ASSERT_TRUE(screen);

  // A toolbar of the test's own in a colour found nowhere else on the screen.
  const QColor colour(210, 30, 170);
  QWidget toolbar(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  QPalette palette = toolbar.palette();
  palette.setColor(QPalette::Window, colour);
  toolbar.setPalette(palette);
  toolbar.setAutoFillBackground(true);
  toolbar.setGeometry(300, 0, 240, 40);
  toolbar.show();
  ASSERT_TRUE(waitFor(5s, [&] { return viewable(toolbar.winId()); }));

  cTools tools;
  tools.toolbarWindow = &toolbar;
  AppDrawContext context;
  context.toolbar = &toolbar;
  context.tools = &tools;
  frm_AppDraw form(std::move(context));
  form.showWindow();
  ASSERT_TRUE(waitFor(5s, [&] {
    const std::optional<x11::Rect> rect = x11::windowRect(static_cast<x11::WindowId>(form.winId()));
    return viewable(form.winId()) && rect && *rect == x11::Rect{0, 0, screen->width, screen->height};
  }));
  EXPECT_TRUE(form.isMaximized());
  EXPECT_FALSE(toolbar.isVisible());
  EXPECT_FALSE(viewable(toolbar.winId()));

  // The screenshot covers the window and does not show the toolbar.
  const QImage image = form.image();
  ASSERT_EQ(image.size(), QSize(screen->width, screen->height));
  const QColor where = image.pixelColor(420, 20);
  EXPECT_FALSE(std::abs(where.red() - colour.red()) < 30 && std::abs(where.green() - colour.green()) < 30 &&
               std::abs(where.blue() - colour.blue()) < 30)
      << where.name().toStdString();

  form.bar_Commands_Click(u"CANCEEL");
  EXPECT_TRUE(toolbar.isVisible());
  EXPECT_TRUE(waitFor(5s, [&] { return viewable(toolbar.winId()) && !viewable(form.winId()); }));
}

}  // namespace
}  // namespace vix::screenserver
