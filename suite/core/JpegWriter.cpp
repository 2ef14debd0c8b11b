#include "suite/core/JpegWriter.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

#include "platform/runtime/Error.h"

namespace vix {

namespace {

struct Compressor {
  tjhandle handle = tjInitCompress();
  ~Compressor() {
    if (handle) tjDestroy(handle);
  }
};

}  // namespace

std::string encodeJpeg(const uint8_t* pPixels, int pWidth, int pHeight, int pStride, PixelLayout pLayout,
                       int pQuality) {
  if (!pPixels || pWidth <= 0 || pHeight <= 0) raise(err::kInvalidCall, "JPEG", "The picture has no pixels");
  // One compressor per thread of use keeps its buffers between pictures.
  thread_local Compressor compressor;
  if (!compressor.handle) raise(err::kOutOfMemory, "JPEG", "The JPEG encoder could not be made");
  const int format = pLayout == PixelLayout::Bgrx ? TJPF_BGRX : TJPF_RGB;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int quality = std::clamp(pQuality, 1, 100);
  if (tjCompress2(compressor.handle, pPixels, pWidth, pStride, pHeight, format, &out, &size, TJSAMP_420,
                  quality, 0) != 0) {
    if (out) tjFree(out);
    raise(err::kOutOfMemory, "JPEG",
          std::string("The picture could not be encoded: ") + tjGetErrorStr2(compressor.handle));
  }
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  return bytes;
}

}  // namespace vix
