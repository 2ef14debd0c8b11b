// The installer's tree operations on trees of the size of a whole suite: the check pass over an
// unchanged tree of 20,000 files, and the installation of 5,000 files (200 MB) into an empty
// target measured beside `cp -a` of the same tree in the same run (counter "ratio").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchFolder.h"
#include "bench/BenchTree.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/WinPath.h"
#include "starter/installer/RootTreeOperations.h"

using namespace vix;

using namespace vix::starter;

namespace {

struct Roots : InstallerRoots {
  Text source, target;
  Text sourceRoot() override { return source; }
  Text targetRoot() override { return target; }
};

Text windowsFolder(const std::string& pNative) {
  return winpath::toWindows(pNative) + u"\\";
}

void BM_InstallerCheckUnchanged(benchmark::State& state) {
  BenchFolder folder("vix-bench-check");
  makeBenchTree(folder.path() + "/src", 200, 100, 16);
  makeBenchTree(folder.path() + "/dst", 200, 100, 16);
  Roots roots;
  roots.source = windowsFolder(folder.path() + "/src");
  roots.target = windowsFolder(folder.path() + "/dst");
  RootTreeOperations tree(roots, [] {});
  for (auto _ : state) {
    const int32_t result = tree.hCheckFolder(u"Apps\\Big\\");
    if (result != RootTreeOperations::kInstalled) state.SkipWithError("the unchanged tree is not installed");
    benchmark::DoNotOptimize(result);
  }
  state.counters["files"] = 20000;
}
BENCHMARK(BM_InstallerCheckUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

double seconds(std::chrono::steady_clock::time_point pStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - pStart).count();
}

void BM_InstallerCopyIntoEmptyTarget(benchmark::State& state) {
  BenchFolder folder("vix-bench-copy");
  const std::string source = folder.path() + "/src", target = folder.path() + "/dst",
                    cp = folder.path() + "/cp";
  makeBenchTree(source, 50, 100, 40000);
  Roots roots;
  roots.source = windowsFolder(source);
  roots.target = windowsFolder(target);
  const std::string cpProgram = findOnSearchPath("cp");
  if (cpProgram.empty()) {
    state.SkipWithError("cp is not on PATH");
    return;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(target);
    std::filesystem::remove_all(cp);
    ::sync();  // both start without the other's dirty pages in the way
    auto start = std::chrono::steady_clock::now();
    const pid_t child = startProgram(cpProgram, {u"-a", fromUtf8(source), fromUtf8(cp)});
    if (waitForExit(child) != 0) state.SkipWithError("cp -a failed");
    const double cpSeconds = seconds(start);
    ::sync();

    RootTreeOperations tree(roots, [] {});
    start = std::chrono::steady_clock::now();
    if (!tree.hFilesCopy(u"Apps\\*.*", true) || tree.copied() != 5000) state.SkipWithError("the copy failed");
    const double ourSeconds = seconds(start);
    state.SetIterationTime(ourSeconds);
    ours += ourSeconds;
    theirs += cpSeconds;
  }
  state.counters["cp_a_ms"] = benchmark::Counter(theirs * 1000 / state.iterations());
  state.counters["ratio"] = benchmark::Counter(ours / theirs);
  state.counters["MB"] = 200;
}
BENCHMARK(BM_InstallerCopyIntoEmptyTarget)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
