// GIF files written with giflib's encoder: a canvas, a global colour table, frames with their
// delays, transparency, disposal and local tables, and an optional loop count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vix {

struct GifFrameSpec {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // colour indexes, row by row
  int delay = 0;                // hundredths of a second
  int transparent = -1;
  int disposal = 0;
  bool control = true;                // write a graphic control extension
  std::vector<uint32_t> localColors;  // 0xRRGGBB; empty: the global table
  bool interlaced = false;
};

struct GifPlan {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> colors = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 0xRRGGBB
  std::vector<GifFrameSpec> frames;
  std::optional<int> loopCount;
};

// One frame covering the canvas in one colour index.
GifFrameSpec solidFrame(int width, int height, uint8_t index, int delay);

// The file's bytes; throws std::runtime_error when giflib cannot write it.
std::string writeGif(const GifPlan& plan);

}  // namespace vix
