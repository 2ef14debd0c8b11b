// vixpublish build of a suite tree of 2,000 files (400 MB) into an empty site, measured beside
// `cp -a` of the same tree in the same run (counter "ratio"), without and with packing. Every
// run starts from a flushed disk, so neither pays for the other's writing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/BenchFolder.h"
#include "platform/winpath/ProcessStart.h"

using namespace vix;

namespace {

constexpr int kFiles = 2000;
// 2,000 files of 200,000 bytes make the 400 MB of the tree.
constexpr size_t kFileBytes = 200 * 1000;

double seconds(std::chrono::steady_clock::time_point pStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - pStart).count();
}

// Files like a suite's: text and tables that pack to about a third, each file its own.
void makeTree(const std::string& pRoot) {
  // The fixed seed builds the same tree in every run.
  std::mt19937 gen(42);
  static const char* const kWords[] = {"Notizen ", "Datei ", "Fenster ",   "Eintrag\r\n",
                                       "0x",       "Wert=",  "Anwendung ", "Tabelle\t"};
  std::string pool;
  // The pool is at least four times the size of one file, so each file takes its bytes from a
  // different random stretch.
  while (pool.size() < 4 * kFileBytes) {
    pool += kWords[gen() % 8];
    pool += std::to_string(gen() % 100000);
  }
  std::filesystem::create_directories(pRoot);
  std::ofstream(pRoot + "/VixRoot.inf") << "[Vix]\r\n";
  for (int i = 0; i < kFiles; ++i) {
    // i % 40 spreads the files over 40 App folders, 50 in each.
    const std::string folder = pRoot + "/Apps/App" + std::to_string(i % 40) + "/Bin";
    std::filesystem::create_directories(folder);
    // The offset stays below pool.size() - kFileBytes, so substr always yields the full
    // kFileBytes.
    const size_t offset = gen() % (pool.size() - kFileBytes);
    std::ofstream(folder + "/File" + std::to_string(i) + ".dat", std::ios::binary)
        << std::string_view(pool).substr(offset, kFileBytes);
  }
}

void publishBeside(benchmark::State& state, bool pPack) {
  BenchFolder folder("vix-bench-publish");
  const std::string tree = folder.path() + "/tree", site = folder.path() + "/site",
                    cp = folder.path() + "/cp", key = folder.path() + "/key.pem";
  makeTree(tree);
  const std::string tool = VIX_BIN_DIR "/vixpublish";
  const std::string cpProgram = findOnSearchPath("cp");
  if (cpProgram.empty()) {
    state.SkipWithError("cp is not on PATH");
    return;
  }
  // The key is made once, outside the timed loop.
  if (waitForExit(startProgram(tool, {u"keygen", fromUtf8(key)})) != 0) {
    state.SkipWithError("vixpublish keygen failed");
    return;
  }
  std::vector<Text> words = {u"build",
                             fromUtf8(tree),
                             fromUtf8(site),
                             u"--key",
                             fromUtf8(key),
                             u"--url",
                             u"https://updates.example.com/update/"};
  if (pPack) words.push_back(u"--pack");
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Both targets are removed each pass, so cp and vixpublish always write into empty folders.
    std::filesystem::remove_all(site);
    std::filesystem::remove_all(cp);
    ::sync();
    auto start = std::chrono::steady_clock::now();
    if (waitForExit(startProgram(cpProgram, {u"-a", fromUtf8(tree), fromUtf8(cp)})) != 0) {
      state.SkipWithError("cp -a failed");
    }
    const double cpSeconds = seconds(start);
    ::sync();
    start = std::chrono::steady_clock::now();
    if (waitForExit(startProgram(tool, words)) != 0) state.SkipWithError("vixpublish build failed");
    const double ourSeconds = seconds(start);
    // With manual time, only vixpublish's seconds are reported as the benchmark time. cp's seconds
    // feed the counters alone.
    state.SetIterationTime(ourSeconds);
    ours += ourSeconds;
    theirs += cpSeconds;
  }
  // The mean cp time per pass: 3 passes totalling 6 s give 2,000 ms.
  state.counters["cp_a_ms"] = benchmark::Counter(theirs * 1000 / state.iterations());
  // A ratio of the summed times: 9 s against 6 s gives 1.5, meaning vixpublish took half as long
  // again as cp.
  state.counters["ratio"] = benchmark::Counter(ours / theirs);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * int64_t(kFileBytes));
}

void BM_PublishBuild(benchmark::State& state) {
  publishBeside(state, false);
}
void BM_PublishBuildPacked(benchmark::State& state) {
  publishBeside(state, true);
}
// Three passes each, because a single pass writes the 400 MB tree twice.
BENCHMARK(BM_PublishBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PublishBuildPacked)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
