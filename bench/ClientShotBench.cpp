// LumScreenClient's send from the press of its button to the picture stored by the server:
// the X server's 1920 x 1080 screen copied, marked, encoded as JPEG (quality 90) in memory,
// uploaded over loopback to a screenshot server on 127.0.0.1 and written by it to its client
// folder. The figure that counts is the median; the target is at most 150 ms.
//   VIX_X11_SCREEN=1920x1080x24 scripts/x11-session build/bench/bin/vix_bench --benchmark_filter=ClientShot
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchScreenServer.h"
#include "platform/forms/Application.h"
#include "platform/x11/Display.h"
#include "platform/x11/Windows.h"
#include "screenclient/frm_AppClient.h"

using namespace vix;

using namespace vix::screenclient;

namespace {

// A desktop with something on it (gradient, windows, lines of "text"), so that the JPEG has
// the size of a real screen's, not of a black one.
std::vector<uint32_t> busyDesktop(int pWidth, int pHeight) {
  std::vector<uint32_t> pixels(size_t(pWidth) * size_t(pHeight));
  for (int y = 0; y < pHeight; ++y)
    for (int x = 0; x < pWidth; ++x) {
      uint32_t colour = 0xFF000000u | uint32_t(30 + y * 60 / pHeight) << 16 |
                        uint32_t(60 + x * 80 / pWidth) << 8 | uint32_t(140 - y * 60 / pHeight);
      const int wx = x % 640, wy = y % 360;
      if (wx > 40 && wx < 600 && wy > 30 && wy < 330) {
        colour = wy < 56 ? 0xFF3C3C46u : 0xFFEBEBEBu;
        if (wy > 70 && wy % 18 < 2 && wx < 560 - (wy * 7 + x / 640 * 13) % 200) colour = 0xFF505050u;
      }
      pixels[size_t(y) * size_t(pWidth) + size_t(x)] = colour;
    }
  return pixels;
}

void BM_ClientShotToStoredFile(benchmark::State& state) {
  if (!x11::available()) {
    state.SkipWithError("no X server (DISPLAY unset or unreachable): run under scripts/x11-session");
    return;
  }
  const std::optional<x11::Size> size = x11::screenSize();
  if (!size || size->width < 1920 || size->height < 1080) {
    state.SkipWithError("the screen is smaller than 1920x1080: run with VIX_X11_SCREEN=1920x1080x24");
    return;
  }
  forms::ensureApplication();
  x11::setRootBackground(busyDesktop(size->width, size->height), size->width, size->height);
  {
    BenchScreenServer bench("vix-bench-clientshot");
    if (!bench.listening()) {
      state.SkipWithError("the server did not start");
    } else {
      screenclient::AppClientContext context;
      int failures = 0;
      context.notice = [] {};
      context.message = [&failures](const Text&) { ++failures; };
      context.end = [] {};
      screenclient::frm_AppClient client(u"127.0.0.1:" + fromUtf8(std::to_string(bench.port())),
                                         std::move(context));
      client.start();
      const std::string stored = bench.root() + "/web/ScreenServer/Clients/127_0_0_1.jpg";
      std::error_code ec;
      std::vector<double> sends;
      for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(stored, ec);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        client.SCREENSHOT();
        const bool storedOne = std::filesystem::exists(stored);
        sends.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!storedOne) {
          state.SkipWithError("the server stored no picture");
          break;
        }
      }
      if (!sends.empty()) {
        std::sort(sends.begin(), sends.end());
        state.counters["median_ms"] = sends[sends.size() / 2];
        state.counters["max_ms"] = sends.back();
      }
      state.counters["failures"] = failures;
      state.counters["jpeg_bytes"] = static_cast<double>(client.lastJpeg().size());
      client.close();
    }
  }
  x11::setRootBackground({}, 0, 0);
}
BENCHMARK(BM_ClientShotToStoredFile)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
