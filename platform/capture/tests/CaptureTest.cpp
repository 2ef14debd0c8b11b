#include <gtest/gtest.h>
#include <spa/param/video/raw.h>

#include <vector>

#include "platform/capture/CaptureWay.h"
#include "platform/capture/PipeWireStream.h"
#include "platform/capture/PortalScreenCast.h"
#include "platform/capture/PortalScreenshot.h"
#include "platform/capture/X11Source.h"

namespace vix::capture {
namespace {

TEST(CaptureWay, ChoosesThePortalWhereTheCompositorOwnsTheScreen) {
  struct Case {
    const char* name;
    WayFacts facts;
    Way way;
  };
  const std::vector<Case> cases = {
      {"plain X server", {"", "", "x11", false}, Way::X11},
      {"no session facts at all", {"", "", "", false}, Way::X11},
      {"Wayland display", {"", "wayland-0", "", false}, Way::ScreenCast},
      {"Wayland session type only", {"", "", "wayland", false}, Way::ScreenCast},
      {"Xwayland without Wayland variables", {"", "", "x11", true}, Way::ScreenCast},
      {"forced x11 in a Wayland session", {"x11", "wayland-0", "wayland", true}, Way::X11},
      {"forced portal on a plain X server", {"portal", "", "x11", false}, Way::ScreenCast},
      {"forced screenshot", {"screenshot", "wayland-0", "", false}, Way::Screenshot},
      {"unknown forced word", {"vnc", "", "", false}, Way::X11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chooseWay(c.facts), c.way);
  }
}

TEST(CaptureStreams, MapsAMonitorToTheStreamAtItsPlaceAndSize) {
  const std::vector<CastStream> two = {{41, {0, 0, 1920, 1080}, true}, {42, {1920, 0, 1280, 1024}, true}};
  const std::vector<CastStream> sameSize = {{41, {0, 0, 1280, 800}, true}, {42, {1280, 0, 1280, 800}, true}};
  const std::vector<CastStream> unplaced = {{41, {0, 0, 1920, 1080}, false}, {42, {0, 0, 1280, 1024}, false}};
  const std::vector<CastStream> one = {{41, {0, 0, 1024, 768}, false}};
  struct Case {
    const char* name;
    const std::vector<CastStream>* streams;
    Area monitor;
    std::optional<size_t> index;
  };
  const std::vector<Case> cases = {
      {"first of two", &two, {0, 0, 1920, 1080}, 0},
      {"second of two", &two, {1920, 0, 1280, 1024}, 1},
      {"same sizes told apart by position", &sameSize, {1280, 0, 1280, 800}, 1},
      {"same sizes, position matches none", &sameSize, {0, 800, 1280, 800}, std::nullopt},
      {"no positions: by size", &unplaced, {1920, 0, 1280, 1024}, 1},
      {"size matches none of two", &two, {0, 0, 800, 600}, std::nullopt},
      {"the only stream shows the monitor", &one, {0, 0, 1920, 1080}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PortalScreenCast::streamFor(*c.streams, c.monitor), c.index);
  }
  EXPECT_EQ(PortalScreenCast::streamFor({}, {0, 0, 10, 10}), std::nullopt);
}

TEST(CaptureStreams, TurnsEveryVideoFormatIntoTheSamePixels) {
  // The colour 0x123456 in each format's byte order, the padding byte 0x00.
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {SPA_VIDEO_FORMAT_BGRx, {0x56, 0x34, 0x12, 0x00}}, {SPA_VIDEO_FORMAT_BGRA, {0x56, 0x34, 0x12, 0x00}},
      {SPA_VIDEO_FORMAT_RGBx, {0x12, 0x34, 0x56, 0x00}}, {SPA_VIDEO_FORMAT_RGBA, {0x12, 0x34, 0x56, 0x00}},
      {SPA_VIDEO_FORMAT_xRGB, {0x00, 0x12, 0x34, 0x56}}, {SPA_VIDEO_FORMAT_xBGR, {0x00, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    uint32_t pixel = 0;
    ASSERT_TRUE(PipeWireStream::convertRow(c.format, c.bytes.data(), &pixel, 1));
    EXPECT_EQ(pixel, 0xFF123456u);
  }
  uint32_t pixel = 0;
  const uint8_t bytes[4] = {};
  EXPECT_FALSE(PipeWireStream::convertRow(SPA_VIDEO_FORMAT_I420, bytes, &pixel, 1));
}

TEST(CaptureScreenshot, CutsTheMonitorFromTheDesktop) {
  QImage desktop(300, 100, QImage::Format_RGB32);
  desktop.fill(0xFF0000FFu);
  desktop.setPixel(200, 10, 0xFF00FF00u);
  const QImage second = PortalScreenshot::monitorOf(desktop, {200, 10, 100, 90});
  ASSERT_EQ(second.size(), QSize(100, 90));
  EXPECT_EQ(second.pixel(0, 0), 0xFF00FF00u);
  // A screenshot of the monitor's own size is that monitor, wherever the monitor stands.
  EXPECT_EQ(PortalScreenshot::monitorOf(desktop, {500, 0, 300, 100}).size(), QSize(300, 100));
  EXPECT_TRUE(PortalScreenshot::monitorOf(desktop, {250, 0, 100, 100}).isNull());
  EXPECT_TRUE(PortalScreenshot::monitorOf(QImage(), {0, 0, 1, 1}).isNull());
}

TEST(CaptureX11, AllBlackIsWhatARootlessXwaylandHandsBack) {
  x11::Image image;
  image.width = 2;
  image.height = 1;
  image.pixels = {0xFF000000u, 0xFF000000u};
  EXPECT_TRUE(X11Source::allBlack(image));
  image.pixels[1] = 0xFF000001u;
  EXPECT_FALSE(X11Source::allBlack(image));
}

}  // namespace
}  // namespace vix::capture
