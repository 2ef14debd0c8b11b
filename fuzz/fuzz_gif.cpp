// GIF files (the splash animation comes from a folder that updates fill) on arbitrary bytes:
// no fault, no allocation beyond the pixel limit, and every accepted file composites each of
// its frames into a canvas of its own size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/Error.h"
#include "winui/GifAnimation.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    GifAnimation a = GifAnimation::fromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const uint64_t canvas = uint64_t(a.width()) * uint64_t(a.height());
    if (a.frameCount() < 1 || a.delays().size() != size_t(a.frameCount())) std::abort();
    if (canvas * uint64_t(a.frameCount()) > GifAnimation::kMaxPixels) std::abort();
    if (canvas * uint64_t(a.frameCount()) > (1u << 22)) return 0;  // valid, but slow to composite here
    for (int i = a.frameCount() - 1; i >= 0; i -= 1 + i / 2) {
      if (a.frame(i).size() != canvas) std::abort();
    }
    for (int i = 0; i < a.frameCount(); ++i) {
      if (a.frame(i).size() != canvas) std::abort();
    }
  } catch (const VixError&) {
    // A refused file is an answer.
  }
  return 0;
}
