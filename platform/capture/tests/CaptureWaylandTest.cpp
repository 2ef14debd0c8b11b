// The capture service in a real Wayland session (scripts/wayland-session): sway paints its
// output red, a native Wayland window is green, an X11 window on Xwayland blue.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <chrono>
#include <memory>
#include <string>

#include "platform/capture/CaptureWay.h"
#include "platform/capture/PortalScreenCast.h"
#include "platform/capture/PortalScreenshot.h"
#include "platform/capture/X11Source.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "platform/x11/Monitors.h"
#include "testing/WaylandSession.h"

namespace vix::capture {
namespace {

using testing::colourAt;
using testing::ColourWindow;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// Qt's event loop (the portal's answers are D-Bus signals) without a window of its own.
class CaptureSessionWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    VIX_REQUIRE_WAYLAND();
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "vix_capture_tests";
      static char* argv[] = {name, nullptr};
      qputenv("QT_QPA_PLATFORM", "offscreen");
      app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    ASSERT_TRUE(x11::available()) << "Xwayland is missing";
    const std::vector<x11::Monitor> list = x11::monitors();
    ASSERT_FALSE(list.empty());
    monitor_ = Area{list[0].x, list[0].y, list[0].width, list[0].height};
  }

  // The two windows at their places, and a picture that shows both.
  void showWindows() {
    green_ = std::make_unique<ColourWindow>(ColourWindow::Kind::Wayland, "vix-green", "00ff00", 100, 100, 300,
                                            200);
    blue_ = std::make_unique<ColourWindow>(ColourWindow::Kind::X11, "vix-blue", "0000ff", 600, 300, 200, 150);
    ASSERT_TRUE(green_->ready());
    ASSERT_TRUE(blue_->ready());
  }

  // Where the windows stand: red desktop, green Wayland window, blue X11 window.
  static constexpr struct {
    int x, y;
    uint32_t colour;
  } kPlaces[] = {{10, 10, kRed},    {101, 101, kGreen}, {398, 298, kGreen}, {99, 99, kRed},
                 {601, 301, kBlue}, {798, 448, kBlue},  {801, 451, kRed},   {250, 200, kGreen},
                 {700, 375, kBlue}, {1270, 790, kRed}};

  static bool showsWindows(const QImage& pPicture) {
    for (const auto& place : kPlaces) {
      if (colourAt(pPicture, place.x, place.y) != place.colour) return false;
    }
    return true;
  }

  // Takes pictures until both windows show at their places (the compositor draws them with
  // its next frames), at most ten seconds.
  bool pictureShowsWindows(ScreenSource& prSource, QImage& prPicture) {
    return waitFor(std::chrono::seconds(10), [&] {
      QCoreApplication::processEvents();
      return prSource.picture(monitor_, prPicture) && showsWindows(prPicture);
    });
  }

  static void expectColours(const QImage& pPicture) {
    for (const auto& place : kPlaces) {
      EXPECT_EQ(colourAt(pPicture, place.x, place.y), place.colour) << place.x << "," << place.y;
    }
  }

  std::unique_ptr<QGuiApplication> app_;
  Area monitor_;
  std::unique_ptr<ColourWindow> green_;
  std::unique_ptr<ColourWindow> blue_;
};

TEST_F(CaptureSessionWayland, XwaylandIsFoundAndThePortalChosen) {
  EXPECT_TRUE(x11::isXwayland());
  WayFacts facts = currentFacts();
  EXPECT_EQ(chooseWay(facts), Way::ScreenCast);
  // Xwayland alone, without the Wayland variables, also calls for the portal.
  facts.waylandDisplay.clear();
  facts.sessionType.clear();
  EXPECT_EQ(chooseWay(facts), Way::ScreenCast);
  EXPECT_TRUE(PortalScreenCast::offered());
  EXPECT_TRUE(PortalScreenshot::offered());
}

TEST_F(CaptureSessionWayland, TheXCopyOfXwaylandIsAFailedPicture) {
  showWindows();
  X11Source source(x11::isXwayland());
  QImage picture;
  EXPECT_FALSE(source.picture(monitor_, picture));
  EXPECT_FALSE(source.failure().empty());
}

TEST_F(CaptureSessionWayland, TheScreenCastShowsBothWindowsAndThePointer) {
  showWindows();
  std::string saved;
  PortalScreenCast source({[] { return std::string(); }, [&](const std::string& pToken) { saved = pToken; }});
  QImage picture;
  ASSERT_TRUE(pictureShowsWindows(source, picture)) << toUtf8(source.failure());
  EXPECT_EQ(picture.size(), QSize(monitor_.width, monitor_.height));
  expectColours(picture);
  EXPECT_FALSE(saved.empty()) << "the portal handed out no restore token";

  ASSERT_TRUE(testing::movePointer(700, 350));
  const auto pointed = [&] {
    QCoreApplication::processEvents();
    QImage next;
    source.picture(monitor_, next);
    return source.pointer() == QPoint(700, 350);
  };
  EXPECT_TRUE(waitFor(std::chrono::seconds(10), pointed))
      << "pointer " << (source.pointer() ? source.pointer()->x() : -1) << ","
      << (source.pointer() ? source.pointer()->y() : -1);
}

TEST_F(CaptureSessionWayland, ASecondStartRestoresTheSessionWithTheToken) {
  showWindows();
  std::string token;
  const TokenStore store{[&] { return token; }, [&](const std::string& pToken) { token = pToken; }};
  {
    PortalScreenCast first(store);
    QImage picture;
    ASSERT_TRUE(pictureShowsWindows(first, picture)) << toUtf8(first.failure());
  }
  ASSERT_FALSE(token.empty());
  PortalScreenCast second(store);
  QImage picture;
  ASSERT_TRUE(pictureShowsWindows(second, picture)) << toUtf8(second.failure());
  // The portal took the token instead of choosing again, and handed out one for the next
  // start (this portal hands out the same one again).
  EXPECT_NE(testing::sessionLog("portal-wlr.log").find("restore data available"), std::string::npos);
  EXPECT_FALSE(token.empty());
}

TEST_F(CaptureSessionWayland, APortalStoppedMidwayFailsThePicturesAndSaysWhy) {
  showWindows();
  PortalScreenCast source({});
  QImage picture;
  ASSERT_TRUE(pictureShowsWindows(source, picture)) << toUtf8(source.failure());
  ASSERT_TRUE(testing::stopPortal());
  EXPECT_TRUE(waitFor(std::chrono::seconds(10), [&] {
    QCoreApplication::processEvents();
    QImage next;
    return !source.picture(monitor_, next);
  }));
  EXPECT_FALSE(source.failure().empty());
}

TEST_F(CaptureSessionWayland, TheScreenshotPortalShowsBothWindows) {
  showWindows();
  PortalScreenshot source;
  QImage picture;
  ASSERT_TRUE(pictureShowsWindows(source, picture)) << toUtf8(source.failure());
  expectColours(picture);
}

}  // namespace
}  // namespace vix::capture
