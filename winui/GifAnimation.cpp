/*
 * Turns GIF bytes into an animation in two stages. checkSizes first walks the raw block structure
 * to bound frame counts and areas, then giflib decodes the whole file through readBounded, and the
 * result is checked again before frames are built. Each frame keeps giflib's index buffer and a
 * 256-entry ARGB lookup built from its colour table and control block. frame() composites lazily
 * onto canvas_, with composed_ as the last frame drawn, so stepping forward costs one frame and
 * stepping back rebuilds from a cleared canvas.
 */
#include "winui/GifAnimation.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/os/FileRead.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

constexpr char kSource[] = "GIF";

// Every refusal passes through here, so each reason reaches the runtime as error kRefused with the
// same prefix.
[[noreturn]] void refuse(const std::string& why) {
  raise(GifAnimation::kRefused, kSource, "Invalid GIF file: " + why);
}

uint32_t le16(std::string_view b, size_t pos) {
  return static_cast<uint8_t>(b[pos]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[pos + 1])) << 8);
}

// Walks the blocks without decoding, so that sizes are known before giflib allocates for
// them. A file that ends early or holds an unknown block is left to giflib to judge.
void checkSizes(std::string_view b) {
  if (b.size() < 13 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) refuse("no GIF header");
  const uint64_t canvas = uint64_t{le16(b, 6)} * le16(b, 8);
  if (canvas == 0) refuse("empty canvas");
  size_t pos = 13;
  // A global colour table follows when bit 0x80 is set, of 3 × 2^(n+1) bytes for size bits n: with
  // n = 7 that is 3 << 8 = 768 bytes.
  if (const uint8_t flags = b[10]; flags & 0x80) pos += 3u << ((flags & 7) + 1);
  auto skipSubBlocks = [&] {
    while (pos < b.size()) {
      const uint8_t n = b[pos++];
      if (n == 0) break;
      pos += n;
    }
  };
  uint64_t frames = 0;
  uint64_t area = 0;
  while (pos < b.size()) {
    const uint8_t kind = b[pos++];
    // Per the GIF format, 0x21 introduces an extension and 0x2C an image descriptor; any other
    // byte ends the walk.
    if (kind == 0x21) {
      ++pos;  // the extension's label
      // giflib reads the first sub-block by itself and then a chain of further ones, also
      // after an empty first one: such an extension swallows the chain that follows it.
      if (pos < b.size() && b[pos] == 0) ++pos;
      skipSubBlocks();
    } else if (kind == 0x2C) {
      if (pos + 9 > b.size()) return;
      const uint64_t w = le16(b, pos + 4);
      const uint64_t h = le16(b, pos + 6);
      const uint8_t flags = b[pos + 8];
      if (w == 0 || h == 0) refuse("empty frame");
      ++frames;
      area += w * h;
      // canvas * frames bounds the composited output and area bounds the raw index buffers: a 4000
      // × 4000 canvas reaches exactly 64 million at 4 frames, which passes, and a fifth frame is
      // refused.
      if (canvas * frames > GifAnimation::kMaxPixels || area > GifAnimation::kMaxPixels) {
        refuse("more than 64 million pixels");
      }
      pos += 9;
      if (flags & 0x80) pos += 3u << ((flags & 7) + 1);
      ++pos;  // the LZW code size
      skipSubBlocks();
    } else {
      return;  // the trailer, or something giflib refuses
    }
  }
}

struct Reader {
  std::string_view bytes;
  size_t pos = 0;
};

// Acts as giflib's read callback. It copies at most what remains after pos, so near the end it
// returns fewer bytes than asked rather than reading past the view, and a negative request copies
// nothing.
int readBounded(GifFileType* gif, GifByteType* into, int wanted) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t n =
      std::min<size_t>(wanted < 0 ? 0 : static_cast<size_t>(wanted), reader->bytes.size() - reader->pos);
  std::memcpy(into, reader->bytes.data() + reader->pos, n);
  reader->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

// NETSCAPE2.0 (or ANIMEXTS1.0) followed by the sub-block 1, count low, count high.
std::optional<uint32_t> findLoopCount(const ExtensionBlock* blocks, int count) {
  // The loop stops one short of the end because the count sits in the block after the 11-byte
  // identifier. For example, data bytes {1, 5, 0} give a loop count of 5.
  for (int i = 0; i + 1 < count; ++i) {
    const ExtensionBlock& app = blocks[i];
    if (app.Function != APPLICATION_EXT_FUNC_CODE || app.ByteCount != 11) continue;
    const std::string_view id(reinterpret_cast<const char*>(app.Bytes), 11);
    if (id != "NETSCAPE2.0" && id != "ANIMEXTS1.0") continue;
    const ExtensionBlock& data = blocks[i + 1];
    if (data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount >= 3 && data.Bytes[0] == 1) {
      return data.Bytes[1] | (uint32_t{data.Bytes[2]} << 8);
    }
  }
  return std::nullopt;
}

}  // namespace

GifAnimation GifAnimation::fromBytes(std::string_view pBytes) {
  if (pBytes.size() > kMaxFileBytes) refuse("larger than 256 MiB");
  checkSizes(pBytes);
  Reader reader{pBytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readBounded, &error));
  if (!gif) refuse(GifErrorString(error) ? GifErrorString(error) : "unreadable");
  if (DGifSlurp(gif.get()) != GIF_OK) {
    const char* text = GifErrorString(gif->Error);
    refuse(text ? text : "unreadable");
  }
  if (gif->ImageCount < 1) refuse("no frame");
  // The walk above bounds what giflib allocates; this bounds what compositing will, whatever
  // giflib made of the blocks.
  uint64_t area = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    area += uint64_t(gif->SavedImages[i].ImageDesc.Width) * uint64_t(gif->SavedImages[i].ImageDesc.Height);
  }
  if (uint64_t(gif->SWidth) * uint64_t(gif->SHeight) * uint64_t(gif->ImageCount) > kMaxPixels ||
      area > kMaxPixels) {
    refuse("more than 64 million pixels");
  }

  GifAnimation a;
  a.width_ = gif->SWidth;
  a.height_ = gif->SHeight;
  // The first frame whose extensions carry a loop count wins; the file-level extension blocks are
  // searched only when no frame has one.
  for (int i = 0; i < gif->ImageCount && !a.loopCount_; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    a.loopCount_ = findLoopCount(image.ExtensionBlocks, image.ExtensionBlockCount);
  }
  if (!a.loopCount_) a.loopCount_ = findLoopCount(gif->ExtensionBlocks, gif->ExtensionBlockCount);

  a.frames_.reserve(static_cast<size_t>(gif->ImageCount));
  for (int i = 0; i < gif->ImageCount; ++i) {
    SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !image.RasterBits) refuse("a frame without colour table");
    Frame f;
    f.left = d.Left;
    f.top = d.Top;
    f.width = d.Width;
    f.height = d.Height;
    // The frame takes over giflib's buffer, and clearing the pointer keeps DGifCloseFile from
    // freeing it as well; Frame releases it with std::free.
    f.pixels.reset(image.RasterBits);
    image.RasterBits = nullptr;
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif.get(), i, &gcb);  // without one the defaults stand
    // The transparent index and entries past the table stay 0, which hDraw treats as leaving the
    // canvas alone. For example, a 4-colour table with transparent index 2 fills colors 0, 1 and 3
    // only.
    for (int c = 0; c < std::min(map->ColorCount, 256); ++c) {
      const GifColorType& rgb = map->Colors[c];
      if (c != gcb.TransparentColor) {
        f.colors[size_t(c)] = 0xFF000000u | (uint32_t{rgb.Red} << 16) | (uint32_t{rgb.Green} << 8) | rgb.Blue;
      }
    }
    f.disposal = gcb.DisposalMode;
    a.delays_.push_back(gcb.DelayTime * 10);
    a.frames_.push_back(std::move(f));
  }
  return a;
}

GifAnimation GifAnimation::fromFile(const std::string& pNativePath) {
  // A file that grew past the bound since its size was asked is refused by fromBytes.
  const os::WholeFile file = os::readRegularFile(pNativePath, kMaxFileBytes);
  switch (file.outcome) {
    case os::WholeFile::Outcome::read:
      break;
    case os::WholeFile::Outcome::openFailed:
    case os::WholeFile::Outcome::statFailed:
    case os::WholeFile::Outcome::readFailed:
      os::raiseFileError(file.error, pNativePath);
    case os::WholeFile::Outcome::notRegular:
      refuse("not a file");
    case os::WholeFile::Outcome::tooLarge:
      refuse("larger than 256 MiB");
  }
  return fromBytes(file.bytes);
}

// Undoes frame pIndex before the next frame is drawn. Disposal 2 clears its rectangle, clipped to
// the canvas, and disposal 3 restores the copy hDraw took; any other mode keeps the canvas.
void GifAnimation::hDispose(int pIndex) {
  const Frame& f = frames_[static_cast<size_t>(pIndex)];
  if (f.disposal == DISPOSE_BACKGROUND) {
    for (int y = std::max(f.top, 0); y < std::min(f.top + f.height, height_); ++y) {
      for (int x = std::max(f.left, 0); x < std::min(f.left + f.width, width_); ++x) {
        canvas_[size_t(y) * size_t(width_) + size_t(x)] = 0;
      }
    }
  } else if (f.disposal == DISPOSE_PREVIOUS) {
    canvas_ = beforeLast_;
  }
}

void GifAnimation::hDraw(int pIndex) {
  const Frame& f = frames_[static_cast<size_t>(pIndex)];
  // The snapshot is taken only for frames whose own disposal will need it, and before they draw.
  if (f.disposal == DISPOSE_PREVIOUS) beforeLast_ = canvas_;
  // The frame is clipped to the canvas: a frame 10 wide at left 95 on a canvas 100 wide draws 5
  // columns.
  const int rows = std::min(f.height, height_ - f.top);
  const int columns = std::min(f.width, width_ - f.left);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = f.pixels.get() + size_t(y) * size_t(f.width);
    uint32_t* out = canvas_.data() + size_t(f.top + y) * size_t(width_) + size_t(f.left);
    for (int x = 0; x < columns; ++x) {
      if (const uint32_t c = f.colors[in[x]]; c != 0) out[x] = c;
    }
  }
}

const std::vector<uint32_t>& GifAnimation::frame(int pIndex) {
  if (pIndex < 0 || pIndex >= frameCount()) raise(err::kSubscript, kSource);
  // Going back, or the first call, resets to a transparent canvas with nothing composed.
  if (pIndex < composed_ || composed_ < 0) {
    canvas_.assign(size_t(width_) * size_t(height_), 0);
    composed_ = -1;
  }
  while (composed_ < pIndex) {
    // The frame already on the canvas is disposed of before the next one is drawn: going from
    // composed_ 1 to index 3 runs dispose 1, draw 2, dispose 2, draw 3.
    if (composed_ >= 0) hDispose(composed_);
    hDraw(++composed_);
  }
  return canvas_;
}

}  // namespace vix
