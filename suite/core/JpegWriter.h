// JPEG encoding through libjpeg-turbo (TurboJPEG): pixels in memory to the bytes of a JFIF
// file, baseline, 4:2:0 chroma subsampling, the accurate integer transform.
#pragma once

#include <cstdint>
#include <string>

namespace vix {

enum class PixelLayout {
  Bgrx,  // four bytes a pixel, blue first (QImage's 32-bit formats on little-endian machines)
  Rgb,   // three bytes a pixel
};

// The JPEG file's bytes; quality 1 to 100 (values outside are clamped). Raises error 5 for
// an image without pixels and 7 when the encoder fails.
std::string encodeJpeg(const uint8_t* pPixels, int pWidth, int pHeight, int pStride, PixelLayout pLayout,
                       int pQuality = 90);

}  // namespace vix
