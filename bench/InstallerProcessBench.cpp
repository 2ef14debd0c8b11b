// The unattended installer as a whole process, as a script runs it: the root copy of an example
// suite assembled from this build started with "-INSTALLER -SYNC -SOURCE <src> -TARGET <dst>",
// timed from its start until it and everything it started have ended.
//
// - BM_InstallerProcessNothingToDo: source and target hold the same 20,000 files; nothing is
//   copied. Counter "ms": the median run.
// - BM_InstallerProcessCopy: 2,000 files of 200 KB (400 MB) into an empty target, next to `cp -a`
//   of the same tree in the same run. Counters "cp_a_ms" and "ratio" (ours / cp -a, medians).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchFolder.h"
#include "bench/BenchTree.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/SuiteRun.h"

using namespace vix;
using namespace vix::testing;

namespace {

struct InstallerBench {
  BenchFolder folder{"vix-installer-bench"};
  std::unique_ptr<ExampleSuite> suite;
  std::unique_ptr<RunEnvironment> run;

  InstallerBench() {
    becomeSubreaper();
    suite = std::make_unique<ExampleSuite>(folder.path() + "/suite");
    run = std::make_unique<RunEnvironment>(folder.path() + "/run");
  }
};

InstallerBench& bench() {
  static InstallerBench instance;
  return instance;
}

double seconds(std::chrono::steady_clock::time_point pStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - pStart).count();
}

double median(std::vector<double> pValues) {
  if (pValues.empty()) return 0;
  std::sort(pValues.begin(), pValues.end());
  const size_t middle = pValues.size() / 2;
  return pValues.size() % 2 ? pValues[middle] : (pValues[middle - 1] + pValues[middle]) / 2;
}

// One unattended run; its time in seconds, negative when a process of it failed.
double installRun(const std::string& pSource, const std::string& pTarget) {
  InstallerBench& b = bench();
  const auto start = std::chrono::steady_clock::now();
  startProgram(
      b.suite->at("VixStarter.exe"),
      {u"-INSTALLER", u"-SYNC", u"-SOURCE", fromUtf8(pSource + "/"), u"-TARGET", fromUtf8(pTarget + "/")},
      b.folder.path());
  const RunOutcome outcome = waitForAllChildren(std::chrono::seconds(120));
  const double took = seconds(start);
  if (outcome.timedOut || outcome.exits.empty()) return -1;
  for (int exit : outcome.exits) {
    if (exit != 0) return -1;
  }
  return took;
}

void BM_InstallerProcessNothingToDo(benchmark::State& state) {
  const std::string root = bench().folder.path() + "/unchanged";
  makeBenchTree(root + "/src", 200, 100, 16);
  makeBenchTree(root + "/dst", 200, 100, 16);
  std::vector<double> runs;
  for (auto _ : state) {
    const double took = installRun(root + "/src", root + "/dst");
    if (took < 0) {
      state.SkipWithError("the unattended run failed");
      break;
    }
    state.SetIterationTime(took);
    runs.push_back(took * 1e3);
  }
  state.counters["ms"] = median(runs);
  state.counters["files"] = 20000;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_InstallerProcessNothingToDo)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InstallerProcessCopy(benchmark::State& state) {
  const std::string root = bench().folder.path() + "/copy";
  const std::string source = root + "/src", target = root + "/dst", cp = root + "/cp";
  makeBenchTree(source, 20, 100, 204800);
  const std::string cpProgram = findOnSearchPath("cp");
  if (cpProgram.empty()) {
    state.SkipWithError("cp is not on PATH");
    return;
  }
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    std::filesystem::remove_all(target);
    std::filesystem::remove_all(cp);
    ::sync();  // both start without the other's dirty pages in the way
    auto start = std::chrono::steady_clock::now();
    if (waitForExit(startProgram(cpProgram, {u"-a", fromUtf8(source), fromUtf8(cp)})) != 0) {
      state.SkipWithError("cp -a failed");
      break;
    }
    const double cpSeconds = seconds(start);
    ::sync();
    const double took = installRun(source, target);
    if (took < 0 || !std::filesystem::exists(target + "/Apps/Big/Folder19/File99.dat")) {
      state.SkipWithError("the unattended copy failed");
      break;
    }
    state.SetIterationTime(took);
    ours.push_back(took);
    theirs.push_back(cpSeconds);
  }
  const double cpMedian = median(theirs);
  state.counters["cp_a_ms"] = cpMedian * 1e3;
  state.counters["ratio"] = cpMedian > 0 ? median(ours) / cpMedian : 0;
  state.counters["MB"] = 400;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_InstallerProcessCopy)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
