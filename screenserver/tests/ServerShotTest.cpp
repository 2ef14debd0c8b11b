/*
 * Tests the screenshot tick and its static helpers against a fake screen, so no display is needed.
 * The fixture points the settings at a scratch program folder and a 1366 x 768 monitor at left
 * 100. It gives the logo, blackout and current image distinct byte strings, so the string one
 * SCREENSHOT call returns shows which branch ran. The fake screen's counters, mouse position and
 * failure switches let the tests see whether a capture was attempted and how failure and notice
 * texts are kept across ticks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/winpath/WinPath.h"
#include "screenserver/shot/ServerShot.h"
#include "screenserver/shot/ShotMirror.h"
#include "screenserver/shot/ShotScreen.h"
#include "testing/ServerShotSupport.h"
#include "testing/TestFiles.h"

using namespace vix;

using vix::testing::decodeJpeg;
using vix::testing::FakeScreen;
using vix::testing::isJfif;
using vix::testing::nearColour;
using vix::testing::readFile;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

const QRgb kRed = qRgb(255, 0, 0);

// Tolerant red check for pixels altered by JPEG compression or by the marker's edges; kRed is
// compared exactly only on the unscaled surface.
bool isRed(QRgb pPixel) {
  return qRed(pPixel) > 200 && qGreen(pPixel) < 60 && qBlue(pPixel) < 60;
}

// All 256 byte values, zero included, plus two more, so a read that stops at a zero byte or alters
// any value would not match.
std::string allBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "\xFF\xD9";
}

void writeFile(const std::string& pPath, const std::string& pBytes) {
  fs::create_directories(fs::path(pPath).parent_path());
  std::ofstream(pPath, std::ios::binary) << pBytes;
}

// Sets access and modification time to the same stamp. An ASSERT in a void helper only leaves the
// helper, and the test goes on.
void setFileTime(const std::string& pPath, time_t pTime) {
  utimbuf times{pTime, pTime};
  ASSERT_EQ(utime(pPath.c_str(), &times), 0);
}

// A program folder with its web folder below the scratch folder, and one tick's fields.
class ServerShot : public ::testing::Test {
 protected:
  ServerShot() : scratch_("server-shot"), shot_(std::make_unique<FakeScreen>(screen_)) {
    fs::create_directories(scratch_.at("web"));
    fields_.vRoot = winpath::toWindows(scratch_.path()) + u"\\";
    fields_.vWebRoot = fields_.vRoot + u"web\\";
    fields_.vLogoJPEG = logo_;
    fields_.vBlackoutJPEG = black_;
    fields_.vShotJPEG = current_;
    fields_.vMon = std::make_shared<CoreMonitor>(u"TEST-1", 100, 0, 1366, 768, true);
  }

  std::string tick(int32_t pMode) {
    fields_.mode = pMode;
    return shot_.SCREENSHOT(fields_);
  }
  std::string web(const std::string& pRelative) const { return scratch_.at("web/" + pRelative); }

  const std::string logo_ = "LOGO-BYTES";
  const std::string black_ = "BLACK-BYTES";
  std::string current_ = "CURRENT";
  ScratchFolder scratch_;
  FakeScreen::State screen_;
  screenserver::ServerShot shot_;
  screenserver::ServerSettings fields_;
};

}  // namespace

TEST(ServerShotScale, QualityWidthsHeightsAndTheCutToEight) {
  struct Case {
    int32_t width, height, quality;
    int32_t wantWidth, wantHeight;
    bool resized;
  } cases[] = {
      {1366, 768, 1, 1024, 576, true},  // 1024.5 halves to the even 1024; 575.7 rounds to 576
      {1366, 768, 0, 680, 382, true},   // 683 cut to 680; the height follows from 680
      {1920, 1080, 0, 960, 540, true},
      {1920, 1080, 1, 1440, 810, true},
      {1366, 768, 2, 1366, 768, false},  // quality 2 keeps the size, not a multiple of 8
      {1281, 721, 2, 1281, 721, false},
      {1366, 768, 7, 1366, 768, false},  // any other value is treated as 2
      {1366, 768, -1, 1366, 768, false},
      {1000, 100, 1, 744, 74, true},  // 750 cut to 744
      {13, 9, 1, 8, 6, true},         // 9.75 rounds to 10, cut to 8
      // Narrower than 8 after scaling: not cut to nothing.
      {10, 10, 0, 5, 5, true},
      {6, 40, 1, 4, 27, true},  // 4.5 halves to 4, kept uncut
      {1, 1, 0, 1, 1, false},   // 0.5 halves to 0; at least one pixel, so nothing changes
      {2, 2, 0, 1, 1, true},
      {20, 2, 0, 8, 1, true},  // the height never falls to 0
  };
  // The table expects quality 1 to scale by 3/4 and quality 0 by 1/2, with halves rounding to
  // even. The width is cut down to a multiple of 8 once it is at least 8, and the height is taken
  // from the final width. For example, 1000 x 100 at quality 1 gives 750, cut to 744, and 744 *
  // 100 / 1000 = 74.4 rounds to 74.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " q" + std::to_string(c.quality));
    const screenserver::ShotSize size = screenserver::ServerShot::scaledSize(c.width, c.height, c.quality);
    EXPECT_EQ(size.resized, c.resized);
    EXPECT_EQ(size.width, c.wantWidth);
    EXPECT_EQ(size.height, c.wantHeight);
  }
}

TEST(ServerShotMarker, PositionOnTheMonitorEdgesIncluded) {
  // Left 100, top 50, 200 x 100: right 300 and bottom 150 as the core library gives them.
  CoreMonitor monitor(u"TEST-1", 100, 50, 200, 100, false);
  struct Case {
    int32_t x, y;
    bool marked;
    int wantX, wantY;
  } cases[] = {
      {100, 50, true, 0, 0},   {300, 150, true, 200, 100}, {200, 100, true, 100, 50}, {99, 100, false, 0, 0},
      {301, 100, false, 0, 0}, {200, 49, false, 0, 0},     {200, 151, false, 0, 0},   {-5, -5, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Gives the point relative to the monitor's top-left, so 200,100 on a monitor at 100,50 yields
    // 100,50; any point one pixel past an edge gives no value.
    const std::optional<QPoint> at = screenserver::ServerShot::markerPosition(monitor, c.x, c.y);
    ASSERT_EQ(at.has_value(), c.marked);
    if (at) {
      EXPECT_EQ(*at, QPoint(c.wantX, c.wantY));
    }
  }
  // The monitor handed in keeps its unit.
  EXPECT_EQ(monitor.unit(), kUnitTwips);
}

TEST(ServerShotMarker, RingAndStrokesStayWithinTheirBounds) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  screenserver::ServerShot::drawCursorMarker(image, QPoint(100, 100));
  // Ring of radius 20 and strokes out to 30, each 4 wide: nothing beyond 32 from the centre.
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Every pixel that is not black must be exactly kRed, so the marker draws without blended
      // edges or other colours.
      if (image.pixel(x, y) == qRgb(0, 0, 0)) continue;
      ++red;
      const int dx = x - 100, dy = y - 100;
      EXPECT_LE(std::abs(dx), 32) << x << "," << y;
      EXPECT_LE(std::abs(dy), 32) << x << "," << y;
      // The centre stays free: the strokes stop 10 out, the ring's inside edge lies at 18.
      EXPECT_GE(dx * dx + dy * dy, 7 * 7) << x << "," << y;
      EXPECT_EQ(image.pixel(x, y), kRed) << x << "," << y;
    }
  }
  // A lower bound on the drawn pixels, so an empty image cannot pass the bound checks above.
  EXPECT_GT(red, 300);
  for (QPoint p : {QPoint(70, 100), QPoint(130, 100), QPoint(100, 70), QPoint(100, 130),   // stroke ends
                   QPoint(80, 100), QPoint(120, 100), QPoint(100, 120), QPoint(114, 114),  // ring
                   QPoint(86, 86), QPoint(75, 101), QPoint(101, 125)}) {
    EXPECT_TRUE(isRed(image.pixel(p))) << p.x() << "," << p.y();
  }
  // Expected untouched: the centre, points 5 from it inside the free middle, a diagonal about 35
  // out between ring and stroke ends, and one 40 out beyond the stroke.
  for (QPoint p : {QPoint(100, 100), QPoint(105, 100), QPoint(100, 95), QPoint(125, 125), QPoint(60, 100)}) {
    EXPECT_FALSE(isRed(image.pixel(p))) << p.x() << "," << p.y();
  }

  // At the picture's corner the parts outside are clipped.
  QImage corner(100, 80, QImage::Format_RGB32);
  corner.fill(Qt::black);
  // The centre lies one pixel past the bottom-right pixel 99,79, so only the left and upper parts
  // of the marker land in the image: 75,79 lies on the left stroke and 99,55 on the upper one.
  screenserver::ServerShot::drawCursorMarker(corner, QPoint(100, 80));
  EXPECT_TRUE(isRed(corner.pixel(75, 79)));
  EXPECT_TRUE(isRed(corner.pixel(99, 55)));
  EXPECT_FALSE(isRed(corner.pixel(50, 50)));
}

TEST(ServerShotMirror, AddressesAndWhetherTheyNameThisServer) {
  struct Parse {
    const char16_t* text;
    bool valid;
    const char16_t* host;
    int32_t port;
  } parses[] = {
      {u"10.1.2.3", true, u"10.1.2.3", 80},
      {u"10.1.2.3:8080", true, u"10.1.2.3", 8080},
      {u"server:81/screenserver", true, u"server", 81},
      {u"user@server:82", true, u"server", 82},
      {u"[::1]:8081", true, u"::1", 8081},
      {u"[::1]", true, u"::1", 80},
      {u"fe80::1", true, u"fe80::1", 80},
      {u"server:x", false, u"server", 80},
      {u"server:0", false, u"server", 80},
      {u"server:65536", false, u"server", 80},
      {u"server:", true, u"server", 80},
      {u"[::1", false, u"", 80},
      {u"", false, u"", 80},
  };
  // Per the table, a bare host gets port 80, and a user prefix or trailing path is dropped. An
  // IPv6 host is taken from brackets or whole when bare. A port outside 1 to 65535 or not a number
  // is invalid, while an empty port falls back to 80.
  for (const Parse& c : parses) {
    SCOPED_TRACE(toUtf8(c.text));
    const screenserver::ShotMirror::Address a = screenserver::ShotMirror::parse(c.text);
    EXPECT_EQ(a.valid, c.valid);
    // Host and port are checked only for valid entries; the table's values for invalid ones are
    // not compared.
    if (a.valid) {
      EXPECT_EQ(a.host, Text(c.host));
      EXPECT_EQ(a.port, c.port);
    }
  }

  struct Self {
    const char16_t* text;
    int32_t serverPort;
    bool self;
  } selves[] = {
      {u"127.0.0.1:8080", 8080, true},   {u"127.0.0.1:8081", 8080, false},
      {u"127.0.0.1", 80, true},          {u"127.0.0.1:8080", 0, false},
      {u"LocalHost:8080", 8080, true},   {u"127.4.5.6:8080", 8080, true},
      {u"0.0.0.0:8080", 8080, true},     {u"[::1]:8080", 8080, true},
      {u"192.0.2.77:8080", 8080, false}, {u"viewer.example:8080", 8080, false},
  };
  // Self means the port equals serverPort and the host is a loopback address, the any address or
  // localhost in any case. An address without port counts as port 80, and serverPort 0 never
  // matches.
  for (const Self& c : selves) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(screenserver::ShotMirror::namesThisServer(c.text, c.serverPort), c.self);
  }
}

// Modes 0 and 1 return the logo and blackout bytes. Every other non-capturing mode in the table,
// -1 included, returns the current image untouched, and the fake screen records no capture.
TEST_F(ServerShot, ModesWithoutCaptureGiveTheirImages) {
  struct Case {
    int32_t mode;
    std::string want;
  } cases[] = {
      {0, logo_}, {1, black_}, {3, current_}, {6, current_}, {7, current_}, {-1, current_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(tick(c.mode), c.want);
  }
  EXPECT_EQ(screen_.captures, 0);
  // Pause or the test pattern directly after the start: the image stays empty.
  fields_.vShotJPEG = {};
  EXPECT_EQ(tick(3), "");
  EXPECT_EQ(tick(6), "");
}

TEST_F(ServerShot, CaptureScaledMarkedAndJfif) {
  fields_.vMon->unit(kUnitTwips);
  fields_.vQuality = 1;
  // Mouse x 700 is 600 right of the monitor's left edge at 100, so the marker's centre on the
  // unscaled surface is 600,300.
  screen_.mouseX = 100 + 600;
  screen_.mouseY = 300;
  const std::string jpeg = tick(2);
  // The monitor is read in pixels, and stays so.
  EXPECT_EQ(fields_.vMon->unit(), kUnitPixels);
  EXPECT_EQ(screen_.lastRect, QRect(100, 0, 1366, 768));
  ASSERT_TRUE(isJfif(jpeg));
  const auto decoded = decodeJpeg(jpeg);
  EXPECT_EQ(decoded.width, 1024);
  EXPECT_EQ(decoded.height, 576);
  EXPECT_TRUE(nearColour(decoded.at(10, 10), screen_.colour));
  // The marker sits at the mouse, relative to the monitor, before the scaling.
  EXPECT_EQ(shot_.surface().pixel(600 + 30, 300), kRed);
  EXPECT_EQ(shot_.surface().pixel(600, 300), screen_.colour);
  // Quality 1 scales 1366 to 1024, about 0.75, so the ring's right side at 620,300 lands near
  // 465,225 in the decoded image.
  EXPECT_TRUE(isRed(decoded.at(int((600 + 20) * 0.75), int(300 * 0.75))));

  struct Case {
    int32_t quality;
    int width, height;
  } sizes[] = {{0, 680, 382}, {2, 1366, 768}};
  // The same capture at quality 0 and 2: 683 is cut to 680 wide with height 382, and quality 2
  // keeps the full monitor size.
  for (const Case& c : sizes) {
    SCOPED_TRACE(c.quality);
    fields_.vQuality = c.quality;
    const auto d = decodeJpeg(tick(2));
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
  }
}

TEST_F(ServerShot, MarkerOnlyWithTheSettingAndTheMouseOnTheMonitor) {
  struct Case {
    bool cursor;
    int32_t x, y;
    bool marked;
  } cases[] = {
      {true, 700, 300, true},
      {false, 700, 300, false},
      {true, 50, 300, false},         // left of the monitor
      {true, 100 + 1366, 768, true},  // the right and bottom edges count
  };
  fields_.vQuality = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    fields_.vCursor = c.cursor;
    screen_.mouseX = c.x;
    screen_.mouseY = c.y;
    tick(2);
    const QImage& surface = shot_.surface();
    bool anyRed = false;
    // Every second pixel is enough to find the marker, whose lines are 4 pixels wide; the loops
    // stop at the first red one.
    for (int y = 0; y < surface.height() && !anyRed; y += 2) {
      for (int x = 0; x < surface.width() && !anyRed; x += 2) anyRed = isRed(surface.pixel(x, y));
    }
    EXPECT_EQ(anyRed, c.marked);
  }
}

// Desktop 0 skips the capture entirely, so the counter stays 0. With captures failing, one attempt
// is counted and its failure text kept.
TEST_F(ServerShot, FailedCaptureKeepsTheImage) {
  screen_.desktop = 0;
  EXPECT_EQ(tick(2), current_);
  EXPECT_EQ(screen_.captures, 0);
  screen_.desktop = 1;
  screen_.captureWorks = false;
  EXPECT_EQ(tick(2), current_);
  EXPECT_EQ(screen_.captures, 1);
  EXPECT_EQ(shot_.captureFailure(), u"Xwayland liefert nur ein schwarzes Bild");
  // Modes that capture nothing leave the reason; the next good capture clears it.
  EXPECT_EQ(tick(0), fields_.vLogoJPEG);
  EXPECT_EQ(shot_.captureFailure(), u"Xwayland liefert nur ein schwarzes Bild");
  screen_.captureWorks = true;
  EXPECT_NE(tick(2), current_);
  EXPECT_TRUE(shot_.captureFailure().empty());
  // Without a monitor no capture is attempted: the count stays at the 2 from the failed and the
  // good capture.
  fields_.vMon = nullptr;
  EXPECT_EQ(tick(2), current_);
  EXPECT_EQ(screen_.captures, 2);
}

TEST_F(ServerShot, TheCaptureKeepsWhyItComesFromSingleScreenshots) {
  const Text why = u"Das Desktop-Portal hat die Bildschirmaufnahme abgelehnt";
  screen_.notice = why;
  // The fake's notice is kept as the capture notice while capture works, apart from the failure
  // text, which stays empty.
  EXPECT_NE(tick(2), current_);
  EXPECT_EQ(shot_.captureNotice(), why);
  EXPECT_TRUE(shot_.captureFailure().empty());
  // A failed screenshot keeps the way's reason beside its own.
  screen_.captureWorks = false;
  EXPECT_EQ(tick(2), current_);
  EXPECT_EQ(shot_.captureNotice(), why);
  EXPECT_FALSE(shot_.captureFailure().empty());
}

namespace {

// A capture way whose screen cast gave way to single screenshots.
class GaveWaySource : public capture::ScreenSource {
 public:
  bool works = true;
  capture::Way way() const override { return capture::Way::Screenshot; }
  bool picture(const capture::Area& pArea, QImage& prOut) override {
    if (!works) return false;
    prOut = QImage(pArea.width, pArea.height, QImage::Format_RGB32);
    prOut.fill(0xFF0000FFu);
    return true;
  }
  std::optional<QPoint> pointer() override { return std::nullopt; }
  Text failure() const override {
    return works ? Text() : Text(u"Kein Desktop-Portal für Bildschirmaufnahmen");
  }
  Text notice() const override { return u"Das Desktop-Portal hat die Bildschirmaufnahme abgelehnt"; }
};

size_t occurrences(const std::string& pText, const std::string& pWord) {
  size_t n = 0;
  // Restarts one past each match, so overlapping occurrences are counted too.
  for (size_t at = pText.find(pWord); at != std::string::npos; at = pText.find(pWord, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(ServerShotScreen, SingleScreenshotsInPlaceOfTheCastAreToldOnceAFailureAfterEachGoodOne) {
  auto source = std::make_unique<GaveWaySource>();
  GaveWaySource& way = *source;
  screenserver::DesktopShotScreen screen(screenserver::DesktopShotScreen::kServerKey, std::move(source));
  QImage surface;
  ::testing::internal::CaptureStderr();
  // Eight captures in runs of three good, three failing, one good and one failing. The notice line
  // must appear once in all, and the failure line once for each failing run that follows a good
  // capture, so twice.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(screen.capture(0, 0, 8, 8, surface));
  way.works = false;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(screen.capture(0, 0, 8, 8, surface));
  way.works = true;
  EXPECT_TRUE(screen.capture(0, 0, 8, 8, surface));
  way.works = false;
  EXPECT_FALSE(screen.capture(0, 0, 8, 8, surface));
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(occurrences(told,
                        ": Bild aus einzelnen Bildschirmfotos: Das Desktop-Portal hat die "
                        "Bildschirmaufnahme abgelehnt\n"),
            1u)
      << told;
  EXPECT_EQ(occurrences(told,
                        ": Bildschirmaufnahme fehlgeschlagen: Kein Desktop-Portal für "
                        "Bildschirmaufnahmen\n"),
            2u)
      << told;
  EXPECT_EQ(screen.notice(), u"Das Desktop-Portal hat die Bildschirmaufnahme abgelehnt");
}

TEST_F(ServerShot, WithoutWebServerTheCaptureGoesToTheWebFolder) {
  fields_.noWeb = true;
  fields_.vQuality = 0;
  // With noWeb the tick still returns the current image; the capture goes only to screenshot.jpg
  // in the web folder, here at quality 0 and 680 wide.
  EXPECT_EQ(tick(2), current_);
  const std::string written = readFile(web("screenserver/screenshot.jpg"));
  ASSERT_TRUE(isJfif(written));
  EXPECT_EQ(decodeJpeg(written).width, 680);

  // A folder that cannot be made is ignored; the previous file of the other web server stays.
  fields_.vWebRoot = fields_.vRoot + u"blocked\\";
  // A file where the screenserver folder must go makes that folder impossible to create; the tick
  // neither throws nor overwrites the file.
  writeFile(scratch_.at("blocked/screenserver"), "a file where the folder should be");
  EXPECT_EQ(tick(2), current_);
  EXPECT_EQ(readFile(scratch_.at("blocked/screenserver")), "a file where the folder should be");
}

TEST_F(ServerShot, ClientImageReadAgainWhenPathOrTimeChanges) {
  // The upload folder as the web folder build names it; the server finds it whatever its case.
  const std::string first = web("screenserver/clients/192_168_1_20.jpg");
  const std::string second = web("screenserver/clients/192_168_1_21.jpg");
  fields_.MODECLIENT = u"192_168_1_20";
  EXPECT_EQ(tick(4), current_) << "never uploaded";

  writeFile(first, allBytes());
  setFileTime(first, 1700000000);
  EXPECT_EQ(tick(4), allBytes());

  // New bytes under the same time stamp are not read again.
  writeFile(first, "SECOND-UPLOAD");
  setFileTime(first, 1700000000);
  EXPECT_EQ(tick(4), current_);
  setFileTime(first, 1700000007);
  EXPECT_EQ(tick(4), "SECOND-UPLOAD");
  // A read image is handed out once; the next tick without a change returns the current image
  // again.
  EXPECT_EQ(tick(4), current_);

  // Another client whose file carries the same time is still shown.
  writeFile(second, "OTHER-CLIENT");
  setFileTime(second, 1700000007);
  fields_.MODECLIENT = u"192_168_1_21";
  // The path differs from the last one read, so the equal stamp does not suppress the read.
  EXPECT_EQ(tick(4), "OTHER-CLIENT");
  fields_.MODECLIENT = u"192_168_1_99";
  // A client whose file does not exist gives the current image.
  EXPECT_EQ(tick(4), current_);
}

TEST_F(ServerShot, CallDuringACallReturnsTheCurrentImage) {
  std::string nested;
  bool busyInside = false;
  screen_.duringCapture = [&] {
    // Runs inside the fake capture, so busy() and the nested SCREENSHOT see the outer call still
    // in progress. The nested call asks for mode 0 but gets the current image, not the logo.
    busyInside = shot_.busy();
    screenserver::ServerSettings inner = fields_;
    inner.mode = 0;
    nested = shot_.SCREENSHOT(inner);
  };
  EXPECT_TRUE(isJfif(tick(2)));
  EXPECT_TRUE(busyInside);
  EXPECT_EQ(nested, current_);
  EXPECT_FALSE(shot_.busy());
  // Afterwards a call runs again.
  screen_.duringCapture = {};
  EXPECT_EQ(tick(0), logo_);
}

TEST_F(ServerShot, MirrorWithoutAddressOrOfItselfKeepsTheImage) {
  // Mode 5 without a mirror address returns the current image.
  EXPECT_EQ(tick(5), current_);
  fields_.serverPort = 80;
  fields_.MODEMIRRORIP = u"127.0.0.1";
  EXPECT_EQ(tick(5), current_);
  // An address without port counts as port 80, so this one names this server: nothing is fetched
  // and no live file is written.
  EXPECT_FALSE(fs::exists(web("screenserver/screenshot.jpg")));
}
