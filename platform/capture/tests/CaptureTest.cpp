/*
 * Checks the capture pieces that need no session: the choice of way from session facts, matching a
 * monitor to a cast stream, pixel conversion and frame-layout bounds, stream health over time,
 * readers that never connected, pointer scaling, the callback guard, cutting a monitor from a
 * screenshot and the all-black test. Most tests are tables whose cases run under SCOPED_TRACE, so
 * a failing expectation names its case; no test shares state with another.
 */
#include <gtest/gtest.h>
#include <spa/param/video/raw.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "platform/capture/CallbackGuard.h"
#include "platform/capture/CaptureWay.h"
#include "platform/capture/PipeWireStream.h"
#include "platform/capture/PortalScreenCast.h"
#include "platform/capture/PortalScreenshot.h"
#include "platform/capture/StreamHealth.h"
#include "platform/capture/X11Source.h"

namespace vix::capture {
namespace {

TEST(CaptureWay, ChoosesThePortalWhereTheCompositorOwnsTheScreen) {
  struct Case {
    const char* name;
    WayFacts facts;
    Way way;
  };
  // Each case's facts read, in order, a forced word, a Wayland display, a session type and whether
  // the server is Xwayland. A forced word outweighs the session: x11 in a full Wayland session
  // still gives X11. An unknown forced word with no other facts ends at X11.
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
  // A stream's last field says whether its position is known. With positions, a monitor must match
  // a stream in place and size, so two 1280 x 800 streams are told apart by x; without them size
  // alone decides; a lone stream is taken even when its 1024 x 768 differs from the monitor's 1920
  // x 1080.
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
  // No streams at all give no index, whatever the monitor.
  EXPECT_EQ(PortalScreenCast::streamFor({}, {0, 0, 10, 10}), std::nullopt);
}

TEST(CaptureStreams, TurnsEveryVideoFormatIntoTheSamePixels) {
  // The colour 0x123456 in each format's byte order, the padding byte 0x00.
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
  };
  // Alpha comes out 0xFF even where the RGBA and BGRA byte is 0x00, so every format ends as
  // 0xFF123456.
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
  // A planar format such as I420 is refused rather than converted.
  EXPECT_FALSE(PipeWireStream::convertRow(SPA_VIDEO_FORMAT_I420, bytes, &pixel, 1));
}

TEST(CaptureStreams, RefusesEveryFrameThatDoesNotFitItsBuffer) {
  // A frame of 10 x 4 pixels: rows of 40 bytes.
  struct Case {
    const char* name;
    uint32_t maxSize, offset, size;
    int32_t stride;
    std::optional<FrameLayout> layout;
  };
  // Arguments are buffer size, chunk offset, chunk size and stride for 10 x 4 pixels; a layout is
  // offset and stride. Stride 0 means packed rows of 40 bytes. The last row needs no padding: with
  // stride 64 the frame ends at 3 * 64 + 40 = 232 bytes, so a 232-byte buffer fits. The wrap case
  // adds 0xFFFFFF00 and 0x200, which in 32 bits would fall to 0x100 and pass as small.
  const std::vector<Case> cases = {
      {"packed rows", 160, 0, 160, 40, FrameLayout{0, 40}},
      {"no stride told: packed", 160, 0, 160, 0, FrameLayout{0, 40}},
      {"padded rows", 256, 0, 256, 64, FrameLayout{0, 64}},
      {"last row without its padding", 232, 0, 232, 64, FrameLayout{0, 64}},
      {"data after an offset", 200, 40, 160, 40, FrameLayout{40, 40}},
      {"a buffer of no bytes", 0, 0, 160, 40, std::nullopt},
      {"a buffer of no bytes, offset past it", 0, 7, 0, 0, std::nullopt},
      {"stride shorter than a row", 160, 0, 160, 36, std::nullopt},
      {"negative stride", 160, 0, 160, -40, std::nullopt},
      {"chunk shorter than the rows", 160, 0, 159, 40, std::nullopt},
      {"empty chunk", 160, 0, 0, 40, std::nullopt},
      {"chunk past the buffer's end", 160, 40, 160, 40, std::nullopt},
      {"offset past the buffer's end", 160, 4000, 160, 40, std::nullopt},
      {"rows past a 32-bit sum", 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0x7FFFFFFF, std::nullopt},
      {"offset and size that wrap in 32 bits", 0xFFFFFFFFu, 0xFFFFFF00u, 0x200, 40, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PipeWireStream::frameLayout(c.maxSize, c.offset, c.size, c.stride, 10, 4), c.layout);
  }
  // A zero width or zero height never yields a layout.
  EXPECT_EQ(PipeWireStream::frameLayout(160, 0, 160, 40, 0, 4), std::nullopt);
  EXPECT_EQ(PipeWireStream::frameLayout(160, 0, 160, 40, 10, 0), std::nullopt);
}

TEST(CaptureStreams, ARenegotiationContinuesAndOnlyALastingPauseStalls) {
  using Clock = StreamHealth::Clock;
  using std::chrono::milliseconds;
  const Clock::time_point t0 = Clock::now();
  const milliseconds bound(3000);
  struct Step {
    pw_stream_state state;
    int atMs;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int askedAtMs;
    bool failed, stalled;
  };
  // Stalled means not streaming for at least 3000 ms. A fresh health counts as quiet from t0, so
  // one that never streams is stalled at exactly 3000 even after pausing at 50. After streaming,
  // quiet counts from the pause at 5000: asked at 6000 that is 1000 ms and no stall, at 8000 it is
  // 3000 and a stall. Once failed, a later STREAMING neither clears the failure nor lets it read
  // as stalled.
  const std::vector<Case> cases = {
      {"connecting, just begun", {{PW_STREAM_STATE_CONNECTING, 0}}, 100, false, false},
      {"never began streaming",
       {{PW_STREAM_STATE_CONNECTING, 0}, {PW_STREAM_STATE_PAUSED, 50}},
       3000,
       false,
       true},
      {"streaming", {{PW_STREAM_STATE_PAUSED, 0}, {PW_STREAM_STATE_STREAMING, 10}}, 60000, false, false},
      {"size renegotiated",
       {{PW_STREAM_STATE_STREAMING, 0}, {PW_STREAM_STATE_PAUSED, 5000}, {PW_STREAM_STATE_STREAMING, 5030}},
       60000,
       false,
       false},
      {"paused a moment ago",
       {{PW_STREAM_STATE_STREAMING, 0}, {PW_STREAM_STATE_PAUSED, 5000}},
       6000,
       false,
       false},
      {"paused and stayed paused",
       {{PW_STREAM_STATE_STREAMING, 0}, {PW_STREAM_STATE_PAUSED, 5000}},
       8000,
       false,
       true},
      {"error", {{PW_STREAM_STATE_STREAMING, 0}, {PW_STREAM_STATE_ERROR, 10}}, 20, true, false},
      {"disconnected", {{PW_STREAM_STATE_STREAMING, 0}, {PW_STREAM_STATE_UNCONNECTED, 10}}, 20, true, false},
      {"an error stays an error",
       {{PW_STREAM_STATE_ERROR, 0}, {PW_STREAM_STATE_STREAMING, 10}},
       20,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a fresh health at t0 and replays its steps at their offsets from it.
    StreamHealth health(t0);
    for (const Step& step : c.steps) health.changed(step.state, t0 + milliseconds(step.atMs));
    EXPECT_EQ(health.failed(), c.failed);
    EXPECT_EQ(health.stalled(bound, t0 + milliseconds(c.askedAtMs)), c.stalled);
  }
  // fail() alone marks a failure, with no state change at all.
  StreamHealth failed(t0);
  failed.fail();
  EXPECT_TRUE(failed.failed());
}

TEST(CaptureStreams, AStreamWithoutARemoteHasFailedAndKeepsItsPlace) {
  const std::vector<CastStream> streams = {{41, {0, 0, 1920, 1080}, true}, {42, {1920, 0, 1280, 1024}, true}};
  // A remote that cannot be copied (as when the process has no descriptor left).
  const std::vector<std::unique_ptr<PipeWireStream>> readers = PortalScreenCast::openReaders(-1, streams);
  // There is one reader per stream even though none connected, so the count still matches the
  // streams.
  ASSERT_EQ(readers.size(), streams.size());
  for (const auto& reader : readers) {
    // A dead reader reports no stall, no frame and no cursor.
    EXPECT_FALSE(reader->alive());
    EXPECT_FALSE(reader->stalled(std::chrono::milliseconds(0)));
    EXPECT_FALSE(reader->waitFirstFrame(0));
    QImage picture;
    EXPECT_FALSE(reader->copyNewest(picture));
    EXPECT_EQ(reader->cursor(), std::nullopt);
  }
}

TEST(CaptureStreams, ThePointerScalesWithThePictureOfAScaledOutput) {
  struct Case {
    const char* name;
    QPoint cursor;
    QSize frame;
    Area monitor;
    QPoint screen;
  };
  // The pointer is scaled by monitor size over frame size and moved by the monitor's origin. At
  // scale 2 beside a 1920-wide monitor, 1001 * 1280 / 2560 = 500.5 gives x 2420 and 501 * 800 /
  // 1600 = 250.5 gives y 250. Left of the frame, -3 / 2 = -1.5 gives 98, so rounding goes down,
  // not toward zero. Without a frame size the cursor is only moved: 10 + 5, 10 + 6.
  const std::vector<Case> cases = {
      {"unscaled", {700, 350}, {1280, 800}, {0, 0, 1280, 800}, {700, 350}},
      {"unscaled second monitor", {10, 20}, {1280, 1024}, {1920, 0, 1280, 1024}, {1930, 20}},
      {"scale 2", {700, 350}, {1280, 800}, {0, 0, 640, 400}, {350, 175}},
      {"scale 2 right of another", {1001, 501}, {2560, 1600}, {1920, 0, 1280, 800}, {2420, 250}},
      {"scale 1.5", {300, 150}, {1920, 1200}, {0, 0, 1280, 800}, {200, 100}},
      {"left of the frame", {-3, 0}, {1280, 800}, {100, 0, 640, 400}, {98, 0}},
      {"no frame size yet", {5, 6}, {}, {10, 10, 640, 400}, {15, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PortalScreenCast::pointerOnScreen(c.cursor, c.frame, c.monitor), c.screen);
  }
}

TEST(CaptureStreams, NothingACallbackThrowsGetsOut) {
  int failures = 0;
  const auto fail = [&] { ++failures; };
  guardedCallback([] {}, fail);
  EXPECT_EQ(failures, 0);
  // Any thrown type, standard or not, calls the failure handler once and goes no further: three
  // throws, three failures.
  guardedCallback([] { throw std::bad_alloc(); }, fail);
  guardedCallback([] { throw std::runtime_error("x"); }, fail);
  guardedCallback([] { throw 42; }, fail);
  EXPECT_EQ(failures, 3);
  // A failure handler that throws as well is swallowed too.
  EXPECT_NO_THROW(guardedCallback([] { throw 1; }, [] { throw 2; }));
}

TEST(CaptureScreenshot, CutsTheMonitorFromTheDesktop) {
  QImage desktop(300, 100, QImage::Format_RGB32);
  desktop.fill(0xFF0000FFu);
  desktop.setPixel(200, 10, 0xFF00FF00u);
  // The monitor at x 200, y 10 reaches exactly to the desktop's 300 x 100 edge; the green pixel
  // set at (200, 10) becomes its top left.
  const QImage second = PortalScreenshot::monitorOf(desktop, {200, 10, 100, 90});
  ASSERT_EQ(second.size(), QSize(100, 90));
  EXPECT_EQ(second.pixel(0, 0), 0xFF00FF00u);
  // A screenshot of the monitor's own size is that monitor, wherever the monitor stands.
  EXPECT_EQ(PortalScreenshot::monitorOf(desktop, {500, 0, 300, 100}).size(), QSize(300, 100));
  // A monitor from x 250 and 100 wide runs to 350, past the 300-pixel shot, so the cut is null; a
  // null shot gives null too.
  EXPECT_TRUE(PortalScreenshot::monitorOf(desktop, {250, 0, 100, 100}).isNull());
  EXPECT_TRUE(PortalScreenshot::monitorOf(QImage(), {0, 0, 1, 1}).isNull());
}

TEST(CaptureX11, AllBlackIsWhatARootlessXwaylandHandsBack) {
  x11::Image image;
  image.width = 2;
  image.height = 1;
  image.pixels = {0xFF000000u, 0xFF000000u};
  EXPECT_TRUE(X11Source::allBlack(image));
  // The alpha byte is ignored: 0xFF000000 is black, and a single low blue bit makes the image not
  // all black.
  image.pixels[1] = 0xFF000001u;
  EXPECT_FALSE(X11Source::allBlack(image));
}

}  // namespace
}  // namespace vix::capture
