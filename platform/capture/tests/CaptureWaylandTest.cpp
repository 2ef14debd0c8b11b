// The capture service in a real Wayland session (scripts/wayland-session): sway paints its
// output red, a native Wayland window is green, an X11 window on Xwayland blue.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QRegularExpression>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/capture/CaptureWay.h"
#include "platform/capture/PortalRequest.h"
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

  // The monitor as Xwayland tells it, once it is pWidth wide (after the output changed).
  bool monitorBecomes(int pWidth) {
    return waitFor(std::chrono::seconds(10), [&] {
      const std::vector<x11::Monitor> list = x11::monitors();
      if (list.empty() || list[0].width != pWidth) return false;
      monitor_ = Area{list[0].x, list[0].y, list[0].width, list[0].height};
      return true;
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

// Closes every portal session of this process on the portal's side, as a desktop does when
// its user stops the sharing; the number closed.
int closeOwnPortalSessions() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString base = QStringLiteral("/org/freedesktop/portal/desktop/session/") + sender;
  const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
      QString::fromLatin1(kPortalService), base, QStringLiteral("org.freedesktop.DBus.Introspectable"),
      QStringLiteral("Introspect")));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  int closed = 0;
  const QRegularExpression node(QStringLiteral("<node name=\"([^\"]+)\""));
  for (auto it = node.globalMatch(reply.arguments().first().toString()); it.hasNext();) {
    const QDBusMessage done = bus.call(QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), base + QLatin1Char('/') + it.next().captured(1),
        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    if (done.type() == QDBusMessage::ReplyMessage) ++closed;
  }
  return closed;
}

TEST_F(CaptureSessionWayland, ACastThePortalEndsGivesWayToSingleScreenshots) {
  showWindows();
  PortalScreenCast source({});
  QImage picture;
  ASSERT_TRUE(pictureShowsWindows(source, picture)) << toUtf8(source.failure());
  ASSERT_EQ(source.way(), Way::ScreenCast);
  ASSERT_GE(closeOwnPortalSessions(), 1);
  {
    // The wlr portal ends a closed session's stream with its next frame: the screen changes.
    ColourWindow other(ColourWindow::Kind::Wayland, "vix-other", "ffff00", 950, 100, 100, 100);
    ASSERT_TRUE(other.ready());
  }
  EXPECT_TRUE(waitFor(std::chrono::seconds(10), [&] {
    QCoreApplication::processEvents();
    return source.picture(monitor_, picture) && source.way() == Way::Screenshot;
  })) << toUtf8(source.failure());
  EXPECT_TRUE(source.notice() == failure::kStreamEnded || source.notice() == failure::kStreamStalled)
      << toUtf8(source.notice());
  EXPECT_TRUE(source.failure().empty()) << toUtf8(source.failure());
  ASSERT_TRUE(pictureShowsWindows(source, picture)) << toUtf8(source.failure());
  expectColours(picture);
}

TEST_F(CaptureSessionWayland, ANewSizeOfTheOutputContinuesTheStream) {
  showWindows();
  PortalScreenCast source({});
  QImage picture;
  ASSERT_TRUE(pictureShowsWindows(source, picture)) << toUtf8(source.failure());
  // The stream's size is negotiated anew: it pauses and streams again.
  ASSERT_TRUE(testing::sway("output HEADLESS-1 resolution 1024x768"));
  ASSERT_TRUE(monitorBecomes(1024));
  const auto shown = [&] {
    return colourAt(picture, 10, 10) == kRed && colourAt(picture, 250, 200) == kGreen &&
           colourAt(picture, 700, 375) == kBlue && colourAt(picture, 1015, 760) == kRed;
  };
  EXPECT_TRUE(waitFor(std::chrono::seconds(10), [&] {
    QCoreApplication::processEvents();
    return source.picture(monitor_, picture) && picture.size() == QSize(1024, 768) && shown();
  })) << toUtf8(source.failure());
  // Longer than a stalled stream is given: the cast goes on.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents();
    ASSERT_TRUE(source.picture(monitor_, picture)) << toUtf8(source.failure());
  }
  EXPECT_EQ(source.way(), Way::ScreenCast);
  EXPECT_TRUE(source.notice().empty()) << toUtf8(source.notice());
  EXPECT_TRUE(shown());
}

TEST_F(CaptureSessionWayland, AScaledOutputIsPicturedAtItsLogicalSize) {
  ASSERT_TRUE(testing::sway("output HEADLESS-1 scale 2"));
  ASSERT_TRUE(monitorBecomes(640));
  ColourWindow green(ColourWindow::Kind::Wayland, "vix-green", "00ff00", 50, 50, 150, 100);
  ColourWindow blue(ColourWindow::Kind::X11, "vix-blue", "0000ff", 300, 200, 100, 75);
  ASSERT_TRUE(green.ready());
  ASSERT_TRUE(blue.ready());
  const struct {
    int x, y;
    uint32_t colour;
  } places[] = {{10, 10, kRed},    {52, 52, kGreen},  {197, 147, kGreen}, {205, 155, kRed},
                {302, 202, kBlue}, {397, 272, kBlue}, {403, 278, kRed},   {630, 390, kRed}};
  PortalScreenCast source({});
  QImage picture;
  EXPECT_TRUE(waitFor(std::chrono::seconds(10), [&] {
    QCoreApplication::processEvents();
    if (!source.picture(monitor_, picture)) return false;
    for (const auto& place : places) {
      if (colourAt(picture, place.x, place.y) != place.colour) return false;
    }
    return true;
  })) << toUtf8(source.failure());
  EXPECT_EQ(picture.size(), QSize(640, 400));
  EXPECT_EQ(source.way(), Way::ScreenCast);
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

namespace vix::capture {
namespace {

// The portal as a machine without a GPU has it (the session without the shared-memory
// fixture): xdg-desktop-portal-wlr 0.7 refuses every screen cast there.
class CaptureRefusedCastWayland : public CaptureSessionWayland {
 protected:
  void SetUp() override {
    CaptureSessionWayland::SetUp();
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored_)) {
      if (entry.path().filename().string().rfind("renderD", 0) == 0)
        GTEST_SKIP() << "this machine has a render node: its portal casts";
    }
  }
  std::error_code ignored_;
};

size_t refusals() {
  const std::string log = testing::sessionLog("portal-wlr.log");
  size_t n = 0;
  for (size_t at = log.find("unable to receive a valid format"); at != std::string::npos;
       at = log.find("unable to receive a valid format", at + 1))
    ++n;
  return n;
}

TEST_F(CaptureRefusedCastWayland, ARefusedCastGivesWayToSingleScreenshotsAndTheNextStartTriesAgain) {
  showWindows();
  size_t first = 0;
  {
    PortalScreenCast source({});
    QImage picture;
    ASSERT_TRUE(pictureShowsWindows(source, picture)) << toUtf8(source.failure());
    expectColours(picture);
    EXPECT_EQ(source.way(), Way::Screenshot);
    EXPECT_TRUE(source.notice() == failure::kRefused) << toUtf8(source.notice());
    EXPECT_TRUE(source.failure().empty());
    first = refusals();
    EXPECT_GE(first, 1u) << testing::sessionLog("portal-wlr.log");
    // The cast is not asked again within this source's life.
    ASSERT_TRUE(pictureShowsWindows(source, picture));
    EXPECT_EQ(refusals(), first);
  }
  PortalScreenCast next({});
  QImage picture;
  ASSERT_TRUE(pictureShowsWindows(next, picture)) << toUtf8(next.failure());
  EXPECT_EQ(next.way(), Way::Screenshot);
  EXPECT_GT(refusals(), first);
}

TEST_F(CaptureRefusedCastWayland, AStoredTokenThePortalCannotReadIsForgottenAndTheCastIsRefusedAsEver) {
  showWindows();
  std::string stored = "0123456789abcdef-stale";
  int saves = 0;
  TokenStore tokens;
  tokens.load = [&] { return stored; };
  tokens.save = [&](const std::string& pToken) {
    stored = pToken;
    ++saves;
  };
  PortalScreenCast source(tokens);
  QImage picture;
  ASSERT_TRUE(pictureShowsWindows(source, picture)) << toUtf8(source.failure());
  EXPECT_EQ(source.way(), Way::Screenshot);
  // Refused by the backend, not turned away by the frontend as a portal that is not there.
  EXPECT_TRUE(source.notice() == failure::kRefused) << toUtf8(source.notice());
  EXPECT_TRUE(stored.empty()) << stored;
  EXPECT_EQ(saves, 1);
  EXPECT_GE(refusals(), 1u) << testing::sessionLog("portal-wlr.log");
}

}  // namespace
}  // namespace vix::capture
