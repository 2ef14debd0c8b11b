// The live image and the saved screenshot on a Wayland desktop (scripts/wayland-session):
// sway's red output with a native Wayland window in green and an X11 window in blue, the
// server module in mode 2 and the toolbox capturing it through the desktop portal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/winpath/WinPath.h"
#include "screenserver/app/cTools.h"
#include "screenserver/shot/ServerShot.h"
#include "screenserver/tests/ServerFixture.h"
#include "suite/core/CoreGraphics.h"
#include "suite/core/CoreRegistry.h"
#include "testing/RawClient.h"
#include "testing/ServerShotSupport.h"
#include "testing/WaylandSession.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
// The pointer stands on the blue window; the marker's ring passes 20 pixels to its right.
constexpr int kPointerX = 700;
constexpr int kPointerY = 420;

// Where the windows stand on the picture of the whole output.
bool showsWindows(const Decoded& pPicture) {
  if (pPicture.width < 1000 || pPicture.height < 500) return false;
  const struct {
    int x, y;
    QRgb colour;
  } places[] = {{20, 20, kRed},    {110, 110, kGreen}, {390, 290, kGreen}, {90, 90, kRed},
                {610, 310, kBlue}, {790, 440, kBlue},  {810, 460, kRed},   {650, 350, kBlue}};
  for (const auto& place : places) {
    if (!nearColour(pPicture.at(place.x, place.y), place.colour)) return false;
  }
  return true;
}

bool markerAtPointer(const Decoded& pPicture) {
  return nearColour(pPicture.at(kPointerX + 20, kPointerY), kRed, 70) &&
         nearColour(pPicture.at(kPointerX, kPointerY), kBlue, 40);
}

size_t count(const std::string& pText, const std::string& pWord) {
  size_t n = 0;
  for (size_t at = pText.find(pWord); at != std::string::npos; at = pText.find(pWord, at + 1)) ++n;
  return n;
}

class ServerModuleWayland : public ServerSandbox {
 protected:
  void SetUp() override {
    ServerSandbox::SetUp();
    VIX_REQUIRE_WAYLAND();
    green_ = std::make_unique<ColourWindow>(ColourWindow::Kind::Wayland, "vix-green", "00ff00", 100, 100, 300,
                                            200);
    blue_ = std::make_unique<ColourWindow>(ColourWindow::Kind::X11, "vix-blue", "0000ff", 600, 300, 200, 150);
    ASSERT_TRUE(green_->ready());
    ASSERT_TRUE(blue_->ready());
    ASSERT_TRUE(movePointer(kPointerX, kPointerY));
    storeLong("Quality", 2);  // the monitor's own size
  }

  // The server started in mode 2, ticked until its live image shows the windows.
  cServer& streaming() {
    cServer& server = start();
    server.onInfo = [this](const Text& pLine) { info_ = pLine; };
    EXPECT_TRUE(execute(u"SERVER:STREAM"));
    EXPECT_TRUE(waitFor(std::chrono::seconds(15), [&] {
      server.vTimer_Timer();
      return isJfif(server.vShotJPEG) && showsWindows(decodeJpeg(server.vShotJPEG));
    })) << toUtf8(info_);
    return server;
  }

  Text token() { return core().registry().readString(HKEY_CURRENT_USER, kConfigKey + u"ScreenCastToken"); }

  std::unique_ptr<ColourWindow> green_;
  std::unique_ptr<ColourWindow> blue_;
  Text info_;
};

}  // namespace

TEST_F(ServerModuleWayland, TheLiveImageShowsBothWindowsAndTheMarker) {
  cServer& server = streaming();
  RawClient client(server.vServer->port());
  ASSERT_TRUE(client.send("GET /screenserver/screenshot.jpg HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto reply = client.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  ASSERT_TRUE(reply->body == server.vShotJPEG);
  const Decoded picture = decodeJpeg(reply->body);
  EXPECT_TRUE(showsWindows(picture));
  EXPECT_TRUE(markerAtPointer(picture));
  EXPECT_EQ(toUtf8(info_).find("Bildschirmaufnahme"), std::string::npos) << toUtf8(info_);
  // Consent once: the session's token is kept beside the server's settings.
  EXPECT_FALSE(token().empty());
}

TEST_F(ServerModuleWayland, ASecondStartReusesTheRestoreToken) {
  cServer& server = streaming();
  ASSERT_FALSE(token().empty());
  EXPECT_EQ(sessionLog("portal-wlr.log").find("restore data available"), std::string::npos);
  // The capture made anew, as at the program's next start: it reads the token from the
  // registry.
  probe().shot() = std::make_unique<screenserver::ServerShot>();
  server.vShotJPEG.clear();
  EXPECT_TRUE(waitFor(std::chrono::seconds(15), [&] {
    server.vTimer_Timer();
    return isJfif(server.vShotJPEG) && showsWindows(decodeJpeg(server.vShotJPEG));
  })) << toUtf8(info_);
  // The portal restored the session from the token instead of choosing the output again.
  EXPECT_NE(sessionLog("portal-wlr.log").find("restore data available"), std::string::npos);
  EXPECT_FALSE(token().empty());
}

TEST_F(ServerModuleWayland, APortalStoppedMidwayKeepsTheImageAndTheStatusLineSaysWhy) {
  cServer& server = streaming();
  // From before the stop: the server's own timer may tick while the stop is awaited.
  ::testing::internal::CaptureStderr();
  const bool stopped = stopPortal();
  if (!stopped) ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(stopped);
  const std::string before = server.vShotJPEG;
  EXPECT_TRUE(waitFor(std::chrono::seconds(15), [&] {
    server.vTimer_Timer();
    return toUtf8(info_).find("Bildschirmaufnahme fehlgeschlagen: ") != std::string::npos;
  })) << toUtf8(info_);
  // Ticks long enough for the capture to try the portal again.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  while (std::chrono::steady_clock::now() < end) {
    server.vTimer_Timer();
    EXPECT_TRUE(server.vShotJPEG == before);
  }
  EXPECT_NE(toUtf8(info_).find("Bildschirmaufnahme fehlgeschlagen: "), std::string::npos) << toUtf8(info_);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(told, "Bildschirmaufnahme fehlgeschlagen"), 1u) << told;
}

TEST_F(ServerModuleWayland, TheSavedScreenshotShowsBothWindowsAndTheMarker) {
  cTools tools;
  tools.baseFolder = winpath::toWindows(folder_.at("pictures"));
  tools.notice = [] {};
  std::optional<QImage> shot;
  ASSERT_TRUE(waitFor(std::chrono::seconds(15), [&] {
    shot = tools.SCREENSHOT(true);
    return shot && showsWindows(decodeJpeg(core().graphics().jpegBytes(*shot, 95)));
  })) << toUtf8(tools.failure());
  ASSERT_TRUE(tools.SAVE(*shot));
  const std::string saved = readFile(winpath::toNative(tools.lastFile()));
  ASSERT_TRUE(isJfif(saved));
  const Decoded picture = decodeJpeg(saved);
  EXPECT_TRUE(showsWindows(picture));
  EXPECT_TRUE(markerAtPointer(picture));
}

namespace {

// The portal as a machine without a GPU has it (the session without the shared-memory
// fixture): xdg-desktop-portal-wlr 0.7 refuses every screen cast there.
class ServerModuleRefusedCastWayland : public ServerModuleWayland {
 protected:
  void SetUp() override {
    ServerModuleWayland::SetUp();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored)) {
      if (entry.path().filename().string().rfind("renderD", 0) == 0)
        GTEST_SKIP() << "this machine has a render node: its portal casts";
    }
  }
};

}  // namespace

TEST_F(ServerModuleRefusedCastWayland, TheLiveImageComesFromSingleScreenshotsAndTheStatusLineSaysSo) {
  ::testing::internal::CaptureStderr();
  cServer& server = streaming();
  for (int i = 0; i < 5; ++i) server.vTimer_Timer();
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(toUtf8(info_).find(" | Bild aus einzelnen Bildschirmfotos: Das Desktop-Portal hat die "
                               "Bildschirmaufnahme abgelehnt"),
            std::string::npos)
      << toUtf8(info_);
  EXPECT_EQ(toUtf8(info_).find("fehlgeschlagen"), std::string::npos) << toUtf8(info_);
  EXPECT_EQ(count(told,
                  "Bild aus einzelnen Bildschirmfotos: Das Desktop-Portal hat die Bildschirmaufnahme "
                  "abgelehnt"),
            1u)
      << told;
  EXPECT_EQ(count(told, "fehlgeschlagen"), 0u) << told;
  RawClient client(server.vServer->port());
  ASSERT_TRUE(client.send("GET /screenserver/screenshot.jpg HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto reply = client.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  const Decoded picture = decodeJpeg(reply->body);
  EXPECT_TRUE(showsWindows(picture));
  EXPECT_TRUE(markerAtPointer(picture));
}
