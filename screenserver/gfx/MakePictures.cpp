// Draws the screenshot server's two stock pictures and writes them as JFIF files into the
// folder given: gfx/logo.jpg (shown in the logo mode: a monitor with a lens on a blue ground)
// and gfx/blackout.jpg (all black). Pure arithmetic on pixels, so the build needs no display.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime/Error.h"
#include "suite/core/JpegWriter.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Coverage of a pixel by a shape given as a signed distance (negative inside), for soft edges.
double cover(double pDistance) {
  return std::clamp(0.5 - pDistance, 0.0, 1.0);
}

double roundedBox(double x, double y, double cx, double cy, double hw, double hh, double radius) {
  const double qx = std::fabs(x - cx) - hw + radius;
  const double qy = std::fabs(y - cy) - hh + radius;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

std::vector<unsigned char> logo() {
  std::vector<unsigned char> pixels(kWidth * kHeight * 3);
  const Rgb top{18, 42, 82}, bottom{24, 110, 140}, frame{235, 240, 245}, glass{12, 24, 40},
      lens{255, 196, 60};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      Rgb c = mix(top, bottom, (py + px * 0.3) / (kHeight + kWidth * 0.3));
      // The monitor: a frame, its screen, a stand.
      c = mix(c, frame, cover(roundedBox(px, py, 320, 160, 170, 105, 14)));
      c = mix(c, glass, cover(roundedBox(px, py, 320, 160, 156, 91, 6)));
      c = mix(c, frame, cover(roundedBox(px, py, 320, 285, 18, 20, 2)));
      c = mix(c, frame, cover(roundedBox(px, py, 320, 308, 70, 6, 6)));
      // The lens on the screen: a ring with a handle.
      const double ring = std::fabs(std::hypot(px - 300, py - 150) - 48) - 9;
      c = mix(c, lens, cover(ring));
      const double hx = px - 352, hy = py - 202;
      const double along = (hx + hy) / std::sqrt(2.0), across = (hx - hy) / std::sqrt(2.0);
      const double handle = std::max(std::fabs(along - 14) - 22, std::fabs(across) - 9);
      c = mix(c, lens, cover(handle));
      unsigned char* p = &pixels[(y * kWidth + x) * 3];
      p[0] = static_cast<unsigned char>(std::lround(c.r));
      p[1] = static_cast<unsigned char>(std::lround(c.g));
      p[2] = static_cast<unsigned char>(std::lround(c.b));
    }
  }
  return pixels;
}

bool write(const std::string& pFile, const std::vector<unsigned char>& pPixels) {
  const std::string bytes =
      vix::encodeJpeg(pPixels.data(), kWidth, kHeight, kWidth * 3, vix::PixelLayout::Rgb, 90);
  std::ofstream out(pFile, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  try {
    if (!write(folder + "/logo.jpg", logo()) ||
        !write(folder + "/blackout.jpg", std::vector<unsigned char>(kWidth * kHeight * 3, 0))) {
      std::fprintf(stderr, "cannot write the pictures into %s\n", folder.c_str());
      return 1;
    }
  } catch (const vix::VixError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
