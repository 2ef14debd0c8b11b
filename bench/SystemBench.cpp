/*
 * Measures platform services. EXECUTEWAIT is timed against a bare posix_spawn and waitpid of
 * /bin/true, and its CPU use is taken while the child sleeps. One generated 100-frame 320 x 240
 * GIF is then handled at three levels: giflib's slurp alone, GifAnimation loading and compositing
 * each frame, and cls_GIFPlayer loading and drawing every frame into a picture box. The animation
 * is written once into a static folder on first use, and all three GIF benchmarks read that file.
 */
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "bench/BenchFolder.h"
#include "platform/forms/Application.h"
#include "platform/forms/PictureBox.h"
#include "platform/winpath/WinPath.h"
#include "testing/TestGif.h"
#include "winui/GifAnimation.h"
#include "winui/cls_GIFPlayer.h"
#include "winui/services/cls_APIFile.h"

extern char** environ;

using namespace vix;

namespace {

void ExecuteWaitTrue(benchmark::State& state) {
  for (auto _ : state) {
    if (API().FILE().EXECUTEWAIT(u"/bin/true") != 0) state.SkipWithError("/bin/true failed");
  }
}
BENCHMARK(ExecuteWaitTrue)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same start and wait with nothing around it: the floor for the figure above.
void BareSpawnWaitTrue(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) state.SkipWithError("spawn failed");
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BareSpawnWaitTrue)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

double cpuSeconds() {
  rusage u{};
  // Adds user and system time, with the seconds and microseconds summed separately before
  // converting to one figure in seconds.
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How much of one core the waiting process uses while the child sleeps 2 s.
void ExecuteWaitSleepCpu(benchmark::State& state) {
  double cpu = 0;
  for (auto _ : state) {
    const double before = cpuSeconds();
    API().FILE().EXECUTEWAIT(u"sleep 2");
    cpu = cpuSeconds() - before;
  }
  // With Iterations(1) this is a single measurement. CPU seconds over the 2 s sleep gives the
  // share of one core, so 0.02 s reads as 1 percent.
  state.counters["cpu_percent_of_core"] = cpu / 2.0 * 100;
}
BENCHMARK(ExecuteWaitSleepCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 full frames of 320 x 240 as an animation has them: a gradient background and a square
// that moves across it, 256 colours.
const std::string& animationFile() {
  static BenchFolder folder("gif-bench");
  static const std::string path = [] {
    testing::GifPlan plan;
    plan.width = 320;
    plan.height = 240;
    plan.colors.clear();
    for (uint32_t i = 0; i < 256; ++i) plan.colors.push_back(i * 0x010101 ^ (i << 16));
    for (int f = 0; f < 100; ++f) {
      testing::GifFrameSpec frame = testing::solidFrame(320, 240, 0, 4);
      for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
          // The square is 40 x 40 pixels at rows 100 to 139 and moves 2 pixels per frame; at frame
          // 99 it spans x 198 to 237, still inside the 320 width.
          const bool square = x >= f * 2 && x < f * 2 + 40 && y >= 100 && y < 140;
          // Outside the square the colour index is y / 2, so each pair of rows shares one of 120
          // background colours, and the square uses index 255.
          frame.pixels[size_t(y * 320 + x)] = square ? uint8_t(255) : uint8_t(y / 2);
        }
      }
      plan.frames.push_back(std::move(frame));
    }
    const std::string p = folder.path() + "/animation.gif";
    std::ofstream(p, std::ios::binary) << testing::writeGif(plan);
    return p;
  }();
  return path;
}

void GifSlurpOnly(benchmark::State& state) {
  const std::string& file = animationFile();
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("slurp failed");
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
}
BENCHMARK(GifSlurpOnly)->Unit(benchmark::kMillisecond);

// Loading with every check and compositing each of the 100 frames.
void GifLoadAndComposeEveryFrame(benchmark::State& state) {
  const std::string& file = animationFile();
  for (auto _ : state) {
    // Each iteration builds a new GifAnimation from the file, so loading and compositing are timed
    // together.
    GifAnimation a = GifAnimation::fromFile(file);
    for (int i = 0; i < a.frameCount(); ++i) benchmark::DoNotOptimize(a.frame(i).data());
  }
}
BENCHMARK(GifLoadAndComposeEveryFrame)->Unit(benchmark::kMillisecond);

// The player: LOAD, then every frame drawn into a picture box by its timer callback.
void GifPlayerLoadAndPlayEveryFrame(benchmark::State& state) {
  forms::startOffscreen();
  // LOAD is given the file's Windows-form path, converted from the native path of the generated
  // file.
  const Text file = winpath::toWindows(animationFile());
  forms::PictureBox box;
  cls_GIFPlayer player;
  player.CONNECT(&box);
  for (auto _ : state) {
    if (!player.LOAD(file, false, true)) state.SkipWithError("LOAD failed");
    // One TIMER call per frame draws all 100 frames into the box.
    for (int i = 0; i < 100; ++i) player.TIMER();
    benchmark::DoNotOptimize(box.image().constBits());
  }
}
BENCHMARK(GifPlayerLoadAndPlayEveryFrame)->Unit(benchmark::kMillisecond);

}  // namespace
