// An animated GIF decoded with giflib and composited by our own code: the frames as whole
// canvas pictures, each frame's stored delay, and the loop count of the application extension.
//
// The files come from the suite's folder, which updates fill from a server, so every size is
// checked before anything is allocated: the block structure is walked first, and a file is
// refused when its canvas or a frame is empty, when the canvas times the frame count or the
// frames' own areas together exceed 64 million pixels, when it is larger than 256 MiB, when
// giflib rejects it, or when a frame has no colour table. A refused file raises error 321
// with the reason; nothing of it is kept.
//
// The delays are the graphic control extensions' values (hundredths of a second) times 10,
// unchanged: 0 stays 0 (Qt's reader would make 0 and 1 into 100 ms). A frame without a control
// extension has delay 0, no transparency and no disposal. Compositing follows the GIF rules:
// the canvas starts transparent; before a frame is drawn the previous frame's disposal is
// applied (2: its rectangle becomes transparent again, 3: the canvas goes back to what it
// was before that frame); the frame's transparent index leaves the canvas as it is, as does
// an index beyond its colour table; a frame reaching past the canvas is clipped.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vix {

class GifAnimation {
 public:
  static constexpr uint64_t kMaxPixels = 64'000'000;
  static constexpr size_t kMaxFileBytes = 256u << 20;
  static constexpr int kRefused = 321;  // the runtime's "Invalid file format"

  static GifAnimation fromBytes(std::string_view pBytes);
  // A native path; a file that cannot be read raises its file error.
  static GifAnimation fromFile(const std::string& pNativePath);

  int width() const { return width_; }
  int height() const { return height_; }
  int frameCount() const { return static_cast<int>(frames_.size()); }
  // Milliseconds, one per frame.
  const std::vector<int32_t>& delays() const { return delays_; }
  // The application extension's value; nothing when the file has none.
  std::optional<uint32_t> loopCount() const { return loopCount_; }

  // The canvas once frame n (0-based) is drawn: width() x height() pixels, row by row, as
  // 0xAARRGGBB with alpha 0 or 255. Going forward composites one frame, going back starts
  // again at frame 0. Raises error 9 outside 0 to frameCount() - 1.
  const std::vector<uint32_t>& frame(int pIndex);

 private:
  struct Frame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Colour indexes, row by row, de-interlaced: giflib's own buffer, taken over.
    std::unique_ptr<uint8_t, void (*)(void*)> pixels{nullptr, &std::free};
    // Opaque ARGB by colour index; 0 (left as it is) for the transparent index and for
    // indexes beyond the frame's colour table.
    std::array<uint32_t, 256> colors{};
    int disposal = 0;
  };

  GifAnimation() = default;
  void hDraw(int pIndex);
  void hDispose(int pIndex);

  int width_ = 0;
  int height_ = 0;
  std::vector<Frame> frames_;
  std::vector<int32_t> delays_;
  std::optional<uint32_t> loopCount_;

  std::vector<uint32_t> canvas_;
  std::vector<uint32_t> beforeLast_;  // the canvas before the last frame, for disposal 3
  int composed_ = -1;
};

}  // namespace vix
