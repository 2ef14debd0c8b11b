// JPEG of quality 90 of a 1920 x 1080 picture: the core object's writer (in memory, and to a
// file) next to libjpeg-turbo's own cjpeg of the same picture (PPM input, started as a
// program), in the same run. cjpeg's figure includes its start and the reading of the PPM.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdint>
#include <fstream>
#include <string>

#include "BenchFolder.h"
#include "bench/BenchPicture.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/WinPath.h"
#include "suite/core/Core.h"
#include "suite/core/CoreGraphics.h"

using namespace vix;

namespace {

constexpr int kWidth = bench::kDesktopWidth;
constexpr int kHeight = bench::kDesktopHeight;

void writePpm(const std::string& path) {
  const QImage rgb = bench::desktopPicture().convertToFormat(QImage::Format_RGB888);
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  for (int y = 0; y < kHeight; ++y)
    out.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), kWidth * 3);
}

void BM_JpegWriterQ90InMemory(benchmark::State& state) {
  const QImage& image = bench::desktopPicture();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string jpeg = core().graphics().jpegBytes(image, 90);
    bytes = jpeg.size();
    benchmark::DoNotOptimize(jpeg.data());
  }
  state.counters["jpeg_bytes"] = double(bytes);
}
BENCHMARK(BM_JpegWriterQ90InMemory)->Unit(benchmark::kMillisecond);

void BM_JpegWriterQ90ToFile(benchmark::State& state) {
  BenchFolder folder("vix-jpeg");
  const Text file = winpath::toWindows(folder.path() + "/out.jpg");
  const QImage& image = bench::desktopPicture();
  for (auto _ : state) {
    if (!core().graphics().writeJpeg(image, file, 90)) {
      state.SkipWithError("the JPEG file could not be written");
      return;
    }
  }
}
BENCHMARK(BM_JpegWriterQ90ToFile)->Unit(benchmark::kMillisecond);

void BM_CjpegQ90FromPpm(benchmark::State& state) {
  const std::string cjpeg = findOnSearchPath("cjpeg");
  if (cjpeg.empty()) {
    state.SkipWithError("cjpeg is not on PATH (Debian package libjpeg-turbo-progs)");
    return;
  }
  BenchFolder folder("vix-cjpeg");
  const std::string ppm = folder.path() + "/in.ppm";
  writePpm(ppm);
  const std::vector<Text> arguments{u"-quality", u"90", u"-outfile", fromUtf8(folder.path() + "/out.jpg"),
                                    fromUtf8(ppm)};
  for (auto _ : state) {
    if (waitForExit(startProgram(cjpeg, arguments)) != 0) {
      state.SkipWithError("cjpeg failed");
      return;
    }
  }
}
BENCHMARK(BM_CjpegQ90FromPpm)->Unit(benchmark::kMillisecond);

}  // namespace
