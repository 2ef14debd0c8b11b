// The server's capture tick on a 1920 x 1080 monitor (screen copy, cursor marker, JPEG of
// quality 90 at the output quality 2, and 1 and 0 with their scaling), next to the screen
// copy alone, in the same run; each reports the median of its ticks. A desktop-like picture
// covers the screen, so the JPEG has real work. Needs an X server of that size:
//   VIX_X11_SCREEN=1920x1080x24 scripts/x11-session build/bench/bin/vix_bench --benchmark_filter=ServerShot
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDesktop.h"
#include "bench/BenchPicture.h"
#include "platform/x11/Pointer.h"
#include "platform/x11/ScreenCapture.h"
#include "screenserver/shot/ServerShot.h"
#include "suite/core/Core.h"
#include "suite/core/CoreDisplay.h"

using namespace vix;

using namespace vix::screenserver;

namespace {

constexpr int kWidth = bench::kDesktopWidth;
constexpr int kHeight = bench::kDesktopHeight;

// The picture over the whole screen for as long as the benchmarks run; null without a
// screen of the size.
QLabel* desktop() {
  static QLabel* const label = bench::showDesktopPicture();
  return label;
}

bool ready(benchmark::State& state) {
  if (!x11::available()) {
    state.SkipWithError("no X server (DISPLAY unset or unreachable): run under scripts/x11-session");
    return false;
  }
  if (!desktop()) {
    state.SkipWithError("the screen is smaller than 1920x1080: run with VIX_X11_SCREEN=1920x1080x24");
    return false;
  }
  return true;
}

void reportMedian(benchmark::State& state, std::vector<double>& milliseconds) {
  if (milliseconds.empty()) return;
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
}

void BM_ServerShotScreenCopy(benchmark::State& state) {
  if (!ready(state)) return;
  x11::ScreenCapture capture;
  x11::Image image;
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    capture.grab(0, 0, kWidth, kHeight, image);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(image.pixels.data());
  }
  reportMedian(state, times);
  state.SetLabel(capture.lastMethod() == x11::ScreenCapture::Method::SharedMemory ? "MIT-SHM" : "XGetImage");
}
BENCHMARK(BM_ServerShotScreenCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tick of output mode 2 with the mouse on the monitor; the argument is the quality.
void BM_ServerShotCaptureTick(benchmark::State& state) {
  if (!ready(state)) return;
  screenserver::ServerSettings fields;
  fields.mode = 2;
  fields.vQuality = static_cast<int32_t>(state.range(0));
  fields.vCursor = true;
  fields.vMon = std::make_shared<CoreMonitor>(u"BENCH", 0, 0, kWidth, kHeight, true);
  x11::warpPointer(kWidth / 2, kHeight / 2);
  screenserver::ServerShot shot;
  std::string jpeg;
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    jpeg = shot.SCREENSHOT(fields);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    fields.vShotJPEG = jpeg;
  }
  reportMedian(state, times);
  state.counters["jpeg_kb"] = double(jpeg.size()) / 1024;
}
BENCHMARK(BM_ServerShotCaptureTick)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
