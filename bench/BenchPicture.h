// The 1920 x 1080 picture the capture and JPEG benchmarks work on: gradients, flat panels and
// fine texture like a desktop's, the same in every run.
#pragma once

#include <QImage>

#include <cstdint>

namespace bench {

constexpr int kDesktopWidth = 1920;
constexpr int kDesktopHeight = 1080;

inline const QImage& desktopPicture() {
  static const QImage image = [] {
    QImage img(kDesktopWidth, kDesktopHeight, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < kDesktopHeight; ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < kDesktopWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = int(seed >> 28);
        int r = (x * 255 / kDesktopWidth + noise) & 255;
        int g = (y * 255 / kDesktopHeight + noise) & 255;
        int b = ((x + y) / 8) & 255;
        if ((x / 240 + y / 135) % 3 == 0) r = g = b = 235;  // panels
        row[x] = qRgb(r, g, b);
      }
    }
    return img;
  }();
  return image;
}

}  // namespace bench
