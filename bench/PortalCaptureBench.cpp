// The server's capture tick of a 1920 x 1080 monitor through the desktop portal's screen cast
// (the newest frame, the marker, the JPEG of quality 90 at output quality 2) next to the same
// tick through the X server, its yardstick, in the same run; and one capture through the
// screenshot portal next to its floor, the run of the portal backend's own screenshooter
// (xdg-desktop-portal-wlr forks "grim -- FILE.png" and waits for it on each call), timed
// right after each capture. Each reports the median of its ticks; the screen-cast tick also
// its ratio to the X11 tick; the screenshot the screenshooter's median and our own share
// beyond it (the D-Bus request, the portal's relay, reading the PNG back; the PNG's decoding
// also apart). Both screens show the same desktop-like picture.
//
// Needs a Wayland session and, for the yardstick, an X server of that size (make bench runs it so):
//   VIX_X11_SCREEN=1920x1080x24 scripts/x11-session sh -c 'VIX_BENCH_X11_DISPLAY=$DISPLAY
//     VIX_WAYLAND_SCREEN=1920x1080 scripts/wayland-session build/bench/bin/vix_bench
//     --benchmark_filter=PortalCapture'
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchDesktop.h"
#include "bench/BenchPicture.h"
#include "platform/capture/PortalScreenCast.h"
#include "platform/capture/PortalScreenshot.h"
#include "platform/capture/X11Source.h"
#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"
#include "platform/x11/Pointer.h"
#include "screenserver/shot/ServerShot.h"
#include "screenserver/shot/ShotScreen.h"
#include "testing/ChildProcess.h"
#include "testing/RunProcess.h"

using namespace vix;

using namespace vix::screenserver;

namespace {

constexpr int kWidth = bench::kDesktopWidth;
constexpr int kHeight = bench::kDesktopHeight;
const capture::Area kMonitor{0, 0, kWidth, kHeight};

double x11TickMs = 0;

// The X server of the yardstick: the one VIX_BENCH_X11_DISPLAY names (the Wayland session's
// own DISPLAY is its Xwayland), with the picture over its whole screen.
bool x11Ready() {
  static const bool ready = [] {
    if (const char* outer = std::getenv("VIX_BENCH_X11_DISPLAY")) {
      ::setenv("DISPLAY", outer, 1);
      x11::disconnect();
    }
    return bench::showDesktopPicture() != nullptr;
  }();
  return ready;
}

// The same picture as a native Wayland window over the session's output, for as long as the
// benchmarks run.
bool waylandReady() {
  static const bool ready = [] {
    if (!std::getenv("WAYLAND_DISPLAY") || !std::getenv("SWAYSOCK")) return false;
    // The portal's answers come through the event loop, also when no X11 benchmark ran first.
    forms::ensureApplication();
    const QString file = QDir::tempPath() +
                         QStringLiteral("/vix-bench-desktop-%1.png").arg(QCoreApplication::applicationPid());
    if (!bench::desktopPicture().save(file)) return false;
    testing::ChildProcess::Options options;
    options.arguments = {"vix-desktop", file.toStdString(), std::to_string(kWidth), std::to_string(kHeight)};
    options.environment["QT_QPA_PLATFORM"] = "wayland";
    options.environment["DISPLAY"] = "";
    // Drawn again now and then, as a live desktop changes: the cast sends frames for changes.
    options.environment["VIX_REPAINT_MS"] = "250";
    options.input = testing::ChildProcess::Stream::Pipe;
    options.output = testing::ChildProcess::Stream::Pipe;
    static auto* window = new testing::ChildProcess(std::string(VIX_BIN_DIR) + "/vix_colour_window", options);
    if (window->line(std::chrono::seconds(20)) != "ready") return false;
    const auto placed = testing::runProcess(
        "/usr/bin/swaymsg",
        {"[title=\"^vix-desktop$\"] floating enable, border none, move absolute position 0 0"}, {},
        std::chrono::seconds(10));
    if (placed.status != 0) return false;
    // On the screen once the portal's picture shows it.
    capture::PortalScreenshot shot;
    QImage picture;
    const QRgb want = bench::desktopPicture().pixel(kWidth / 2, kHeight / 2);
    return waitFor(std::chrono::seconds(10), [&] {
      return shot.picture(kMonitor, picture) && picture.pixel(kWidth / 2, kHeight / 2) == want;
    });
  }();
  return ready;
}

double medianOf(std::vector<double> pValues) {
  if (pValues.empty()) return 0;
  std::sort(pValues.begin(), pValues.end());
  return pValues[pValues.size() / 2];
}

// Ticks of output mode 2 at quality 2 with the mouse on the monitor; their median.
double tick(benchmark::State& state, std::unique_ptr<capture::ScreenSource> pSource) {
  screenserver::ServerSettings fields;
  fields.mode = 2;
  fields.vQuality = 2;
  fields.vCursor = true;
  fields.vMon = std::make_shared<CoreMonitor>(u"BENCH", 0, 0, kWidth, kHeight, true);
  x11::warpPointer(kWidth / 2, kHeight / 2);
  screenserver::ServerShot shot(std::make_unique<screenserver::DesktopShotScreen>(
      screenserver::DesktopShotScreen::kServerKey, std::move(pSource)));
  // The first tick opens the session; the ticks measured take its newest frame.
  fields.vShotJPEG = shot.SCREENSHOT(fields);
  std::string jpeg;
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    jpeg = shot.SCREENSHOT(fields);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    fields.vShotJPEG = jpeg;
  }
  if (!shot.captureFailure().empty()) state.SkipWithError(toUtf8(shot.captureFailure()).c_str());
  const double median = medianOf(times);
  state.counters["median_ms"] = median;
  state.counters["jpeg_kb"] = double(jpeg.size()) / 1024;
  return median;
}

void BM_PortalCaptureTickX11(benchmark::State& state) {
  if (!x11Ready()) {
    state.SkipWithError("no 1920x1080 X server: set VIX_BENCH_X11_DISPLAY (see the file's head)");
    return;
  }
  x11TickMs = tick(state, std::make_unique<capture::X11Source>(false));
  state.SetLabel("yardstick");
}
BENCHMARK(BM_PortalCaptureTickX11)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PortalCaptureTickScreenCast(benchmark::State& state) {
  if (!waylandReady()) {
    state.SkipWithError(
        "no Wayland session of 1920x1080: run under scripts/wayland-session (see the file's head)");
    return;
  }
  const double median = tick(state, std::make_unique<capture::PortalScreenCast>(capture::TokenStore{}));
  if (x11TickMs > 0) {
    state.counters["x_x11_tick"] = median / x11TickMs;
    state.SetLabel(median <= 1.2 * x11TickMs ? "goal 1.2x X11 tick: met" : "goal 1.2x X11 tick: MISSED");
  }
}
BENCHMARK(BM_PortalCaptureTickScreenCast)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backend's screenshooter alone, with the backend's command line: a PNG of the output.
// Its milliseconds, or nothing when it failed.
std::optional<double> runScreenshooter(const std::string& pGrim, const std::string& pFile,
                                       std::string& prError) {
  const auto start = std::chrono::steady_clock::now();
  const testing::ProcessResult run = testing::runProcess(pGrim, {"--", pFile}, {}, std::chrono::seconds(10));
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (run.status != 0) {
    prError = "grim failed: " + run.err;
    return std::nullopt;
  }
  return ms;
}

void BM_PortalCaptureScreenshot(benchmark::State& state) {
  if (!waylandReady()) {
    state.SkipWithError(
        "no Wayland session of 1920x1080: run under scripts/wayland-session (see the file's head)");
    return;
  }
  const std::string grim = QStandardPaths::findExecutable(QStringLiteral("grim")).toStdString();
  std::string floorless = grim.empty() ? "grim is not on PATH" : "";
  // A folder of its own: sessions of other runs share /tmp and may have the same process ids.
  const QTemporaryDir folder;
  const std::string file = folder.filePath(QStringLiteral("grim.png")).toStdString();
  capture::PortalScreenshot source;
  QImage picture;
  std::vector<double> times, floors, own, decodes;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool seen = source.picture(kMonitor, picture);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!seen) {
      state.SkipWithError(toUtf8(source.failure()).c_str());
      break;
    }
    // The floor right after each capture, so that both see the same load.
    if (!floorless.empty()) continue;
    state.PauseTiming();
    if (const std::optional<double> ms = runScreenshooter(grim, file, floorless)) {
      floors.push_back(*ms);
      own.push_back(times.back() - *ms);
      // Reading the PNG back is part of our share.
      const auto read = std::chrono::steady_clock::now();
      const QImage shot(QString::fromStdString(file));
      decodes.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - read).count());
    }
    state.ResumeTiming();
  }
  if (floorless.empty() && !floors.empty()) {
    state.counters["screenshooter_ms"] = medianOf(floors);
    state.counters["own_ms"] = medianOf(own);
    state.counters["own_png_decode_ms"] = medianOf(decodes);
  } else {
    std::fprintf(stderr, "BM_PortalCaptureScreenshot: %s: no screenshooter floor beside the capture\n",
                 floorless.c_str());
  }
  const double median = medianOf(times);
  state.counters["median_ms"] = median;
  state.SetLabel(median <= 150 ? "goal 150 ms: met" : "goal 150 ms: MISSED");
}
BENCHMARK(BM_PortalCaptureScreenshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
