/*
 * Tests GifAnimation on GIF bytes built by writeGif from a GifPlan, checking size, delays, loop
 * count, composed frames and the refusals raised for bad or oversized input. Frames are compared
 * as whole-canvas ARGB rows, so each expectation already includes disposal and transparency left
 * by earlier frames. Bytes patched with put16 follow the GIF layout: the logical screen width and
 * height sit at bytes 6 and 8, and in tinyFrames the first frame's width and height sit at 30 and
 * 32.
 */
#include "winui/GifAnimation.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/runtime/Error.h"
#include "testing/TestFiles.h"
#include "testing/TestGif.h"

using namespace vix;
using namespace vix::testing;

namespace {

// In these plans palette index 1 draws red, 2 green and 3 blue, as the expected frames show; kNone
// has alpha 0.
constexpr uint32_t kNone = 0;  // transparent
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Builds a one-row frame starting at column left; transparent is a palette index, or -1 for none.
GifFrameSpec frameAt(int left, int width, std::vector<uint8_t> pixels, int transparent, int disposal) {
  GifFrameSpec f;
  f.left = left;
  f.width = width;
  f.height = 1;
  f.pixels = std::move(pixels);
  f.transparent = transparent;
  f.disposal = disposal;
  return f;
}

// The reason a refused file gives, or "" when it is accepted.
std::string refusal(const std::string& bytes) {
  // Only VixError is caught, and it must carry kRefused; any other exception escapes and fails the
  // test.
  try {
    GifAnimation::fromBytes(bytes);
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), GifAnimation::kRefused);
    return e.description();
  }
  return "";
}

// Writes value little-endian, as GIF stores its 16-bit fields.
void put16(std::string& bytes, size_t pos, int value) {
  bytes[pos] = char(value & 0xFF);
  bytes[pos + 1] = char(value >> 8);
}

// 1 x 1 frames without control extensions: the first image descriptor stands at byte 25.
std::string tinyFrames(int count) {
  GifPlan plan;
  plan.width = 1;
  plan.height = 1;
  for (int i = 0; i < count; ++i) {
    plan.frames.push_back(solidFrame(1, 1, 1, 0));
    plan.frames.back().control = false;
  }
  return writeGif(plan);
}

}  // namespace

TEST(GifAnimation, DelaysAndLoopCountsAsStored) {
  for (const std::optional<int> loop : {std::optional<int>(), std::optional<int>(0), std::optional<int>(2)}) {
    GifPlan plan;
    plan.width = 2;
    plan.height = 2;
    // Delays are stored in hundredths of a second and come back in milliseconds: 1 becomes 10 and
    // 10 becomes 100.
    for (int delay : {0, 1, 2, 10}) plan.frames.push_back(solidFrame(2, 2, uint8_t(delay % 4), delay));
    plan.loopCount = loop;
    GifAnimation a = GifAnimation::fromBytes(writeGif(plan));
    EXPECT_EQ(a.width(), 2);
    EXPECT_EQ(a.height(), 2);
    EXPECT_EQ(a.frameCount(), 4);
    EXPECT_EQ(a.delays(), (std::vector<int32_t>{0, 10, 20, 100}));
    // A file without a loop extension gives nullopt, so a stored 0 stays distinct from no value.
    EXPECT_EQ(a.loopCount(), loop ? std::optional<uint32_t>(uint32_t(*loop)) : std::nullopt);
  }
  GifPlan one;
  one.width = 3;
  one.height = 1;
  one.frames.push_back(solidFrame(3, 1, 2, 7));
  one.frames.back().control = false;  // no control extension: delay 0
  GifAnimation a = GifAnimation::fromBytes(writeGif(one));
  EXPECT_EQ(a.frameCount(), 1);
  EXPECT_EQ(a.delays(), std::vector<int32_t>{0});
  // Index 2 is green, and the delay of 7 is lost because there is no control extension.
  EXPECT_EQ(a.frame(0), (std::vector<uint32_t>{kGreen, kGreen, kGreen}));
}

TEST(GifAnimation, DisposalTransparencyAndLocalColours) {
  GifPlan plan;
  plan.width = 4;
  plan.height = 1;
  plan.frames = {
      frameAt(0, 4, {1, 1, 1, 1}, -1, DISPOSE_DO_NOT),
      frameAt(1, 2, {2, 3}, 3, DISPOSE_BACKGROUND),  // blue is its transparent index
      frameAt(3, 1, {2}, -1, DISPOSE_PREVIOUS),
      frameAt(0, 1, {3}, -1, DISPOSAL_UNSPECIFIED),
      frameAt(2, 3, {1, 0, 1}, 0, DISPOSAL_UNSPECIFIED),  // reaches past the canvas: clipped
  };
  // Disposal 0 and a local colour table whose index 1 gives 0xFF123456 instead of the global red.
  plan.frames.push_back(frameAt(1, 1, {1}, -1, 0));
  plan.frames.back().localColors = {0xFFFFFF, 0x123456};
  GifAnimation a = GifAnimation::fromBytes(writeGif(plan));
  // Traced on the 4-pixel canvas: frame 4 writes red at column 2, keeps column 3 through its
  // transparent index 0 and loses its third pixel to clipping. Frame 5 then writes the local
  // colour at column 1.
  const std::vector<std::vector<uint32_t>> expected = {
      {kRed, kRed, kRed, kRed},     {kRed, kGreen, kRed, kRed},
      {kRed, kNone, kNone, kGreen},  // frame 1's rectangle cleared, then frame 2
      {kBlue, kNone, kNone, kRed},   // the canvas from before frame 2, then frame 3
      {kBlue, kNone, kRed, kRed},   {kBlue, 0xFF123456, kRed, kRed},
  };
  for (int i = 0; i < a.frameCount(); ++i) EXPECT_EQ(a.frame(i), expected[size_t(i)]) << "frame " << i;
  EXPECT_EQ(a.frame(1), expected[1]) << "going back starts again";
  EXPECT_EQ(a.frame(1), expected[1]);
  EXPECT_EQ(a.frame(3), expected[3]);
  // Index 6, one past the last frame, and -1 both raise error 9.
  EXPECT_EQ(errorNumberOf([&] { a.frame(6); }), 9);
  EXPECT_EQ(errorNumberOf([&] { a.frame(-1); }), 9);
}

TEST(GifAnimation, InterlacedFramesComeInRowOrder) {
  GifPlan plan;
  plan.width = 1;
  plan.height = 8;
  plan.colors = {0x000000, 0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606, 0x070707};
  GifFrameSpec f = solidFrame(1, 8, 0, 5);
  // Row y uses palette entry y, so the row order can be checked after interlacing.
  for (uint8_t y = 0; y < 8; ++y) f.pixels[y] = y;
  f.interlaced = true;
  plan.frames = {f};
  GifAnimation a = GifAnimation::fromBytes(writeGif(plan));
  std::vector<uint32_t> rows;
  // Grey levels y * 0x010101 with full alpha, in row order 0 to 7.
  for (uint32_t y = 0; y < 8; ++y) rows.push_back(kBlack | y * 0x010101);
  EXPECT_EQ(a.frame(0), rows);
}

TEST(GifAnimation, FilesThatPromiseTooMuchOrAreBrokenAreRefused) {
  std::string hugeCanvas = tinyFrames(1);
  put16(hugeCanvas, 6, 65535);
  put16(hugeCanvas, 8, 65535);
  // 4000 x 4000 is 16 million pixels. The budget counts canvas pixels once per frame, so four
  // frames reach 64 million exactly and five exceed it.
  std::string fiveOf16M = tinyFrames(5);
  put16(fiveOf16M, 6, 4000);
  put16(fiveOf16M, 8, 4000);
  std::string fourOf16M = tinyFrames(4);
  put16(fourOf16M, 6, 4000);
  put16(fourOf16M, 8, 4000);
  std::string hugeFrame = tinyFrames(1);
  // The frame alone is 65535 x 1000, about 65.5 million pixels, even though the canvas is 1 x 1.
  put16(hugeFrame, 30, 65535);
  put16(hugeFrame, 32, 1000);
  std::string emptyFrame = tinyFrames(1);
  // A width of zero, first in the frame and then in the canvas.
  put16(emptyFrame, 30, 0);
  std::string emptyCanvas = tinyFrames(1);
  put16(emptyCanvas, 6, 0);
  const std::string good = tinyFrames(2);
  // A 31748 x 4098 canvas whose first extension opens with an empty sub-block, so that giflib
  // takes the next block for more of its data and then finds four 4 x 2 frames.
  const std::string hiddenFrames(
      "\x47\x49\x46\x38\x39\x61\x04\x7c\x02\x10\xf1\x00\x00\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00"
      "\xff\x21\x00\x00\x05\x00\x21\xf9\x04\x0c\x00\x21\xf9\x04\x00\x00\x00\xff\x00\x2c\x00\x00\x00\x4a"
      "\x04\x00\x02\x00\x00\x02\x03\x84\x6f\x05\x00\x21\xf9\x04\x09\x01\x00\x01\x00\x2c\x02\x00\x00\x00"
      "\x02\x00\x04\x00\x00\x02\x03\x8c\x6f\x05\x00\x21\xf9\x04\x0c\x0a\x00\xff\x00\x2c\x00\x84\x00\x00"
      "\x04\x00\x02\x00\x00\x02\x03\x0a\x00\xff\x00\x2c\x00\x00\x00\x00\x04\x00\x02\x00\x00\x02\x03\x94"
      "\x6f\x05\x00\x3b",
      124);
  struct Case {
    const char* what;
    std::string bytes;
    std::string reason;  // part of the description; "" when accepted
  };
  // A case passes when its reason appears anywhere in the description, so the giflib cases match
  // only the shared prefix.
  const Case cases[] = {
      {"a good file", good, ""},
      {"64 million pixels exactly", fourOf16M, ""},
      {"a canvas of 65535 x 65535", hugeCanvas, "more than 64 million pixels"},
      {"five frames of 16 million", fiveOf16M, "more than 64 million pixels"},
      {"a frame of 65535 x 1000", hugeFrame, "more than 64 million pixels"},
      {"frames behind an extension that opens empty", hiddenFrames, "more than 64 million pixels"},
      {"an empty frame", emptyFrame, "empty frame"},
      {"an empty canvas", emptyCanvas, "empty canvas"},
      {"no GIF", "PNG and more bytes than a header", "no GIF header"},
      {"nothing", "", "no GIF header"},
      {"cut in the image data", good.substr(0, good.size() - 8), "Invalid GIF file: "},
      {"cut after the header", good.substr(0, 13), "Invalid GIF file: "},
  };
  for (const Case& c : cases) {
    const std::string got = refusal(c.bytes);
    if (c.reason.empty()) {
      EXPECT_EQ(got, "") << c.what;
    } else {
      EXPECT_NE(got.find(c.reason), std::string::npos) << c.what << ": " << got;
    }
  }
}

TEST(GifAnimation, ReadsFiles) {
  ScratchFolder scratch("gif");
  GifPlan plan;
  plan.width = 2;
  plan.height = 1;
  plan.frames = {solidFrame(2, 1, 3, 4)};
  std::ofstream(scratch.at("a.gif"), std::ios::binary) << writeGif(plan);
  GifAnimation a = GifAnimation::fromFile(scratch.at("a.gif"));
  EXPECT_EQ(a.frame(0), (std::vector<uint32_t>{kBlue, kBlue}));
  // A missing file raises 53, and a folder in its place is refused as a GIF.
  EXPECT_EQ(errorNumberOf([&] { GifAnimation::fromFile(scratch.at("missing.gif")); }), 53);
  EXPECT_EQ(errorNumberOf([&] { GifAnimation::fromFile(scratch.path()); }), GifAnimation::kRefused);
}
