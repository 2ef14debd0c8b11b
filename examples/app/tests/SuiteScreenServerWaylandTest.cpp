// LumScreenServer of the example suite on a Wayland desktop whose portal refuses every screen
// cast, as on a machine without a GPU (scripts/wayland-session without the shared-memory
// fixture): started as a user starts it, switched to "Mein Bildschirm" with pointer clicks on
// its toolbar on Xwayland, its live image over HTTP shows the screen from single screenshots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "platform/x11/Windows.h"
#include "testing/ChildProcess.h"
#include "testing/FindWindow.h"
#include "testing/RawClient.h"
#include "testing/ScreenServerRun.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"
#include "testing/WaylandSession.h"
// Xlib last: its macros would break the headers above.
#include "testing/PointerClick.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const Text kConfig = u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\";

// Where the colour windows stand on the picture of the whole output, away from the toolbar
// and its menu in the middle.
bool showsWindows(const QImage& pPicture) {
  if (pPicture.width() < 1000 || pPicture.height() < 500) return false;
  const struct {
    int x, y;
    uint32_t colour;
  } places[] = {{20, 20, 0xFF0000},   {110, 110, 0x00FF00}, {390, 290, 0x00FF00}, {90, 90, 0xFF0000},
                {610, 310, 0x0000FF}, {790, 440, 0x0000FF}, {810, 460, 0xFF0000}, {650, 340, 0x0000FF}};
  for (const auto& place : places) {
    const uint32_t got = colourAt(pPicture, place.x, place.y);
    for (int shift : {16, 8, 0}) {
      const int a = int((got >> shift) & 0xFF);
      const int b = int((place.colour >> shift) & 0xFF);
      if (std::abs(a - b) > 40) return false;
    }
  }
  return true;
}

// The topmost window that holds the point but not the toolbar's corner: the menu just opened
// there (Xwayland's windows that span the whole screen hold both).
std::optional<x11::Rect> menuAt(int pX, int pY, const x11::Rect& pBar, x11::WindowId pToolbar) {
  const auto holds = [](const x11::Rect& pRect, int pAtX, int pAtY) {
    return pAtX >= pRect.left && pAtX < pRect.right && pAtY >= pRect.top && pAtY < pRect.bottom;
  };
  for (x11::WindowId child : x11::childrenTopFirst(x11::rootWindow())) {
    if (child == pToolbar) continue;
    const std::optional<x11::Rect> rect = x11::windowRect(child);
    if (rect && holds(*rect, pX, pY) && !holds(*rect, pBar.left, pBar.top)) return rect;
  }
  return std::nullopt;
}

class SuiteScreenServerRefusedCastWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    VIX_REQUIRE_WAYLAND();
    for (const auto& entry : fs::directory_iterator("/dev/dri", ignored_)) {
      if (entry.path().filename().string().rfind("renderD", 0) == 0)
        GTEST_SKIP() << "this machine has a render node: its portal casts";
    }
    ensureQtApplication();
    suite_ = std::make_unique<ExampleSuite>(scratch_.at("suite"));
    bin_ = suite_->at("Apps/ScreenServer/Bin");
    fs::create_directories(scratch_.at("registry"));
    env_.set("VIX_REGISTRY_DIR", scratch_.at("registry"));
    env_.unset("QT_QPA_PLATFORM");
    env_.unset("VIX_DIALOG_SCRIPT");
    env_.unset("VIX_CAPTURE");
    env_.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
    env_.set("VIX_SCREENSERVER_UDP_PORT", "0");
    env_.set("VIX_SCREENSERVER_CLIENT_UDP_PORT", "0");
    env_.set("ASAN_OPTIONS", "detect_leaks=0");
    port_ = freeLoopbackPort();
    ASSERT_NE(port_, 0);
    registry::Registry::resetInstance();
    REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, kConfig + u"Port", port_);
    // The monitor's own size, so that the windows stand where they are on the output.
    REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, kConfig + u"Quality", 2);
    registry::Registry::resetInstance();
    green_ = std::make_unique<ColourWindow>(ColourWindow::Kind::Wayland, "vix-green", "00ff00", 100, 100, 300,
                                            200);
    blue_ = std::make_unique<ColourWindow>(ColourWindow::Kind::X11, "vix-blue", "0000ff", 600, 300, 200, 150);
    ASSERT_TRUE(green_->ready());
    ASSERT_TRUE(blue_->ready());
  }
  void TearDown() override { registry::Registry::resetInstance(); }

  std::optional<QImage> liveImage() {
    RawClient client(port_);
    if (!client.send("GET /screenserver/screenshot.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 10s))
      return std::nullopt;
    const std::optional<Reply> reply = client.reply(10s);
    if (!reply || reply->status != 200) return std::nullopt;
    return QImage::fromData(reinterpret_cast<const uchar*>(reply->body.data()), int(reply->body.size()),
                            "JPG");
  }

  // One start of the program as a user makes it, the source switched to the screen on its
  // toolbar; the standard error of the run once the live image showed the screen.
  std::string runShowingTheScreen() {
    ChildProcess::Options options;
    options.arguments = {"SERVER"};
    options.folder = bin_;
    options.errors = ChildProcess::Stream::Pipe;
    ChildProcess program(bin_ + "/LumScreenServer.exe", options);
    x11::WindowId toolbar = 0;
    EXPECT_TRUE(waitFor(ScreenServerProcess::kBound,
                        [&] {
                          toolbar = findWindow(x11::rootWindow(), "Lum ScreenServer");
                          return program.ended() || (toolbar != 0 && listening(port_));
                        }) &&
                !program.ended())
        << "no toolbar or no web server";
    const std::optional<x11::Rect> bar = toolbar ? settledRect(toolbar) : std::nullopt;
    EXPECT_TRUE(bar) << "the toolbar did not settle";
    bool shown = false;
    if (bar) {
      const std::optional<QImage> first = liveImage();
      EXPECT_TRUE(first && !showsWindows(*first)) << "the logo comes first";
      // The source button, the toolbar's first; its menu opens at the pointer, the heading
      // "QUELLE" (20 pixels) on top and "Mein Bildschirm" (22 pixels) right below.
      const int x = bar->left + 48 + 16;
      const int y = bar->top + 16;
      clickOnScreen({x, y}, 150ms);
      std::optional<x11::Rect> menu;
      EXPECT_TRUE(waitFor(10s, [&] { return (menu = menuAt(x + 20, y + 20, *bar, toolbar)).has_value(); }))
          << "the source menu did not open";
      if (menu) {
        waitFor(300ms);
        clickOnScreen({menu->left + 60, menu->top + 31}, 150ms);
        shown = waitFor(30s, [&] {
          const std::optional<QImage> live = liveImage();
          return live && showsWindows(*live);
        });
      }
    }
    program.terminate();
    EXPECT_TRUE(program.collect(20s));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(shown) << "the live image never showed the screen:\n" << program.errors();
    return program.errors();
  }

  ScratchFolder scratch_{"vix-suite lum-refused"};
  EnvironmentScope env_;
  std::unique_ptr<ExampleSuite> suite_;
  std::string bin_;
  uint16_t port_ = 0;
  std::unique_ptr<ColourWindow> green_;
  std::unique_ptr<ColourWindow> blue_;
  std::error_code ignored_;
};

TEST_F(SuiteScreenServerRefusedCastWayland, TheLiveImageShowsTheScreenFromSingleScreenshotsAtEveryStart) {
  // A token the portal cannot read (no UUID, as a damaged registry value) is forgotten: the
  // start after it is a refused cast like every other.
  const char* const tokens[] = {"", "0123456789abcdef-stale", "", "", ""};
  for (const char* token : tokens) {
    SCOPED_TRACE(std::string("token \"") + token + "\"");
    registry::Registry::resetInstance();
    if (*token)
      REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, kConfig + u"ScreenCastToken", fromUtf8(token));
    registry::Registry::resetInstance();
    const std::string told = runShowingTheScreen();
    EXPECT_NE(told.find(": Bild aus einzelnen Bildschirmfotos: Das Desktop-Portal hat die Bildschirmaufnahme "
                        "abgelehnt"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("Kein Desktop-Portal"), std::string::npos) << told;
    registry::Registry::resetInstance();
    EXPECT_TRUE(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kConfig + u"ScreenCastToken").empty());
    if (HasFailure()) break;
  }
}

}  // namespace
