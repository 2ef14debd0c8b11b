// Copies of the screen: a rectangle of the root window as 0xFFRRGGBB pixels, through the
// MIT-SHM extension where the server offers it, else through plain XGetImage.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/x11/Display.h"

namespace vix::x11 {

// Pixels in rows top down, 0xFFRRGGBB each.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class ScreenCapture {
 public:
  enum class Method { Automatic, SharedMemory, GetImage };

  // Automatic takes shared memory when the server offers it; SharedMemory without the
  // extension fails every grab.
  explicit ScreenCapture(Method method = Method::Automatic);
  ~ScreenCapture();
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

  // Copies the rectangle at (x, y) of the given size into `out` (its memory is reused).
  // Parts outside the screen come back black. False without a server or on failure.
  bool grab(int x, int y, int width, int height, Image& out);
  // The whole screen.
  bool grabScreen(Image& out);

  // The method the last grab used.
  Method lastMethod() const { return last_; }

 private:
  struct Shm;
  Method method_;
  Method last_ = Method::GetImage;
  std::unique_ptr<Shm> shm_;
};

}  // namespace vix::x11
