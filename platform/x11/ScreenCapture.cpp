/*
 * Copies a rectangle of the root window into 0xFFRRGGBB pixels. grab clips the request to the
 * screen, blacks out the rest, reads the clipped part through a reused MIT-SHM segment or through
 * XGetImage, and converts it with copyInto. The Shm segment is kept between grabs while its size,
 * display and connection generation stay the same; otherwise it is released and rebuilt. Failed
 * server requests are found by comparing errorCount before and after XSync.
 */
#include "platform/x11/ScreenCapture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/x11/XConnection.h"
// After Xlib, which it needs.
#include <X11/extensions/XShm.h>

namespace vix::x11 {

using namespace detail;

// One shared segment with its image, kept between grabs of the same size.
struct ScreenCapture::Shm {
  // Generation of the connection the segment was attached on; a different current value means the
  // server side has already gone.
  unsigned long generation = 0;
  ::Display* display = nullptr;
  // Its data points into the shared segment, not into memory owned by the image.
  XImage* image = nullptr;
  XShmSegmentInfo info{};
  bool attached = false;

  ~Shm() { release(); }

  void release() {
    // The server side of a closed connection has gone with it; only our mapping is left.
    bool live = display && generation == detail::generation() && detail::display() == display;
    // Detaches on the server only while the very same connection is still open.
    if (attached && live) XShmDetach(display, &info);
    if (image) {
      // Clearing data keeps XDestroyImage away from the shared mapping, which shmdt releases
      // below.
      image->data = nullptr;
      XDestroyImage(image);
    }
    // (char*)-1 is shmat's failure value, so it must not be passed to shmdt.
    if (info.shmaddr && info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info.shmaddr);
    image = nullptr;
    info = XShmSegmentInfo{};
    attached = false;
    display = nullptr;
  }

  // Reuses the segment when nothing has changed; any change releases it first.
  bool prepare(::Display* d, int width, int height) {
    if (image && display == d && generation == detail::generation() && image->width == width &&
        image->height == height) {
      return true;
    }
    release();
    int screen = DefaultScreen(d);
    image =
        XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                        nullptr, &info, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    // One segment holds exactly the image: bytes_per_line times height.
    info.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (info.shmid < 0) {
      release();
      return false;
    }
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    if (info.shmaddr == reinterpret_cast<char*>(-1)) {
      // The segment was never mapped, so it is marked for removal here, since release only
      // detaches mappings.
      shmctl(info.shmid, IPC_RMID, nullptr);
      info.shmaddr = nullptr;
      release();
      return false;
    }
    info.readOnly = False;
    display = d;
    generation = detail::generation();
    // Errors on the attach arrive asynchronously; the XSync and the counter comparison below catch
    // them.
    unsigned long before = errorCount();
    attached = XShmAttach(d, &info);
    XSync(d, False);
    // Marked for removal at once: the segment goes when both sides have let go of it,
    // also when this program ends abnormally.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (!attached || errorCount() != before) {
      attached = false;
      release();
      return false;
    }
    return true;
  }
};

namespace {

bool shmOffered(::Display* d) {
  return XShmQueryExtension(d) != False;
}

// Scales the bits under mask to 0..255. With a 5-bit red mask 0xF800, shift is 11 and bits is 31,
// so a field of 16 gives 16*255/31 = 131 and 31 gives 255.
unsigned channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = __builtin_ctzl(mask);
  unsigned long bits = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / bits);
}

// Copies an image into the rectangle of `out` at (dx, dy).
void copyInto(const XImage* image, Visual* visual, Image& out, int dx, int dy) {
  // The fast path needs 32-bit little-endian pixels with red, green and blue in the low three
  // bytes; the pixel is then copied with alpha forced to 0xFF.
  const bool plain = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
                     visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                     image->byte_order == LSBFirst;
  for (int y = 0; y < image->height; ++y) {
    // Start of row dy + y in out, shifted right by dx.
    uint32_t* target = out.pixels.data() + size_t(dy + y) * size_t(out.width) + size_t(dx);
    if (plain) {
      const auto* source =
          reinterpret_cast<const uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
      for (int x = 0; x < image->width; ++x) target[x] = source[x] | 0xFF000000u;
    } else {
      for (int x = 0; x < image->width; ++x) {
        unsigned long p = XGetPixel(const_cast<XImage*>(image), x, y);
        target[x] = 0xFF000000u | (channel(p, visual->red_mask) << 16) |
                    (channel(p, visual->green_mask) << 8) | channel(p, visual->blue_mask);
      }
    }
  }
}

}  // namespace

ScreenCapture::ScreenCapture(Method method) : method_(method) {}
ScreenCapture::~ScreenCapture() = default;

bool ScreenCapture::grab(int x, int y, int width, int height, Image& out) {
  ::Display* d = display();
  if (!d || width <= 0 || height <= 0) return false;
  int screen = DefaultScreen(d);
  int sw = DisplayWidth(d, screen);
  int sh = DisplayHeight(d, screen);
  out.width = width;
  out.height = height;
  // resize keeps the vector's memory when the size does not grow.
  out.pixels.resize(size_t(width) * size_t(height));
  // Only the part on the screen can be read; the rest stays black.
  int x0 = std::max(x, 0);
  int y0 = std::max(y, 0);
  int x1 = std::min(x + width, sw);
  int y1 = std::min(y + height, sh);
  // Entirely off the screen: all black, and no request goes to the server.
  if (x0 >= x1 || y0 >= y1) {
    std::fill(out.pixels.begin(), out.pixels.end(), 0xFF000000u);
    return true;
  }
  // Black is filled in only when clipping left part of out uncovered; otherwise every pixel is
  // overwritten anyway.
  if (x0 != x || y0 != y || x1 != x + width || y1 != y + height) {
    std::fill(out.pixels.begin(), out.pixels.end(), 0xFF000000u);
  }
  Visual* visual = DefaultVisual(d, screen);
  Window root = DefaultRootWindow(d);
  bool useShm = method_ == Method::SharedMemory || (method_ == Method::Automatic && shmOffered(d));
  if (useShm) {
    if (!shm_) shm_ = std::make_unique<Shm>();
    // A failed prepare or shared read falls through to XGetImage, unless shared memory was
    // demanded.
    if (shm_->prepare(d, x1 - x0, y1 - y0) && XShmGetImage(d, root, shm_->image, x0, y0, AllPlanes)) {
      copyInto(shm_->image, visual, out, x0 - x, y0 - y);
      last_ = Method::SharedMemory;
      return true;
    }
    if (method_ == Method::SharedMemory) return false;
  }
  XImage* image = XGetImage(d, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  copyInto(image, visual, out, x0 - x, y0 - y);
  XDestroyImage(image);
  // Recorded only after a successful read through XGetImage.
  last_ = Method::GetImage;
  return true;
}

bool ScreenCapture::grabScreen(Image& out) {
  auto size = screenSize();
  if (!size) return false;
  return grab(0, 0, size->width, size->height, out);
}

}  // namespace vix::x11
