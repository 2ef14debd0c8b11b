/*
 * Builds GIF files in memory from a GifPlan by driving giflib's encoder with a callback that
 * appends to a string. writeGif first writes the screen descriptor with the global table. Then for
 * each frame it writes the loop extension (first frame only, when set), an optional graphic
 * control extension, and the image descriptor with any local table. Last come the pixel rows, in
 * the order the interlace flag requires. A failing giflib step closes the encoder and throws.
 */
#include "winui/GifWriter.h"

#include <gif_lib.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace vix {

namespace {

int append(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
  return n;
}

ColorMapObject* makeMap(const std::vector<uint32_t>& colors) {
  // The table size is rounded up to a power of two and is at least 2: 5 colours give 8 entries,
  // and the 3 extra entries are black.
  int size = 2;
  while (size < static_cast<int>(colors.size())) size *= 2;
  std::vector<GifColorType> entries(size_t(size), GifColorType{0, 0, 0});
  for (size_t i = 0; i < colors.size(); ++i) {
    entries[i] =
        GifColorType{GifByteType(colors[i] >> 16), GifByteType(colors[i] >> 8), GifByteType(colors[i])};
  }
  return GifMakeMapObject(size, entries.data());
}

}  // namespace

GifFrameSpec solidFrame(int width, int height, uint8_t index, int delay) {
  GifFrameSpec f;
  f.width = width;
  f.height = height;
  f.pixels.assign(size_t(width) * size_t(height), index);
  f.delay = delay;
  return f;
}

std::string writeGif(const GifPlan& plan) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append, &error);
  if (!gif) throw std::runtime_error("EGifOpen failed");
  auto check = [&](int rc) {
    if (rc != GIF_OK) {
      // Closing before the throw releases the encoder; its close status is dropped.
      EGifCloseFile(gif, &error);
      throw std::runtime_error("giflib could not write the test file");
    }
  };
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = makeMap(plan.colors);
  const int screen = EGifPutScreenDesc(gif, plan.width, plan.height, 8, 0, global);
  GifFreeMapObject(global);
  check(screen);
  for (size_t i = 0; i < plan.frames.size(); ++i) {
    const GifFrameSpec& f = plan.frames[i];
    if (i == 0 && plan.loopCount) {
      // The count is stored little-endian after the sub-block id 1: a count of 300 is written as
      // {1, 0x2C, 0x01}.
      GifByteType loop[3] = {1, GifByteType(*plan.loopCount & 0xFF), GifByteType(*plan.loopCount >> 8)};
      char id[] = "NETSCAPE2.0";
      check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
      check(EGifPutExtensionBlock(gif, 11, id));
      check(EGifPutExtensionBlock(gif, 3, loop));
      check(EGifPutExtensionTrailer(gif));
    }
    if (f.control) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = f.disposal;
      gcb.DelayTime = f.delay;
      gcb.TransparentColor = f.transparent;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext));
    }
    ColorMapObject* local = f.localColors.empty() ? nullptr : makeMap(f.localColors);
    const int desc = EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local);
    if (local) GifFreeMapObject(local);
    check(desc);
    std::vector<int> rows;
    if (f.interlaced) {
      // Interlaced frames send their rows in the four GIF passes: for height 8 the order is 0, 4,
      // 2, 6, 1, 3, 5, 7.
      for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int y = start; y < f.height; y += step) rows.push_back(y);
      }
    } else {
      for (int y = 0; y < f.height; ++y) rows.push_back(y);
    }
    std::vector<GifPixelType> line(size_t(f.width));
    for (int y : rows) {
      std::memcpy(line.data(), f.pixels.data() + size_t(y) * size_t(f.width), line.size());
      check(EGifPutLine(gif, line.data(), f.width));
    }
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) throw std::runtime_error("EGifCloseFile failed");
  return out;
}

}  // namespace vix
