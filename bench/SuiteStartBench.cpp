// The starter's start-up on an example suite assembled from this build: the root copy started
// with -SILENT until the first line of the started application's main, the application's cache
// copy removed before each start so it is made afresh; next to it, in the same run, the same
// program started directly, the floor of any start.
//
// Figures: the iteration time is the root copy's (process start to the application's main);
// the counters give the medians in milliseconds: "starter" (the same), "direct" (the program
// started directly, measured before each root-copy start) and "own" (the starter's own part,
// the median of the two differences).
//
// SuiteStartHandOver measures the root copy's hand-over alone: in a suite of its own the
// newest working copy is the example program, so the root copy's start ends in its main;
// "handover" is that time less the same program started directly beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "bench/BenchFolder.h"
#include "examples/app/ExampleReport.h"
#include "testing/SuiteRun.h"

using namespace vix;
using namespace vix::testing;

namespace {

struct SuiteBench {
  BenchFolder folder{"vix-suite-bench"};
  std::unique_ptr<ExampleSuite> suite;
  std::unique_ptr<RunEnvironment> run;

  SuiteBench() {
    becomeSubreaper();
    suite = std::make_unique<ExampleSuite>(folder.path() + "/suite");
    run = std::make_unique<RunEnvironment>(folder.path() + "/run");
    run->set("MORVANE", suite->root());
  }
};

SuiteBench& bench() {
  static SuiteBench instance;
  return instance;
}

// Starts the program, waits for the whole run and gives the time from the start to the
// application's main in seconds; a negative value when the run failed.
double timeToMain(const std::string& pProgram, const std::vector<Text>& pArguments,
                  const std::string& pFolder) {
  std::filesystem::remove(bench().run->report());
  const int64_t started = example::monotonicNs();
  startProgram(pProgram, pArguments, pFolder);
  const RunOutcome outcome = waitForAllChildren(std::chrono::seconds(60));
  const auto report = example::readReport(bench().run->report());
  if (outcome.timedOut || !report) return -1;
  for (int exit : outcome.exits) {
    if (exit != 0) return -1;
  }
  return double(report->clockNs - started) / 1e9;
}

double median(std::vector<double> pValues) {
  if (pValues.empty()) return 0;
  std::sort(pValues.begin(), pValues.end());
  const size_t middle = pValues.size() / 2;
  return pValues.size() % 2 ? pValues[middle] : (pValues[middle - 1] + pValues[middle]) / 2;
}

double directStart() {
  const std::string bin = bench().suite->at("Apps/Notizen/Bin");
  return timeToMain(bin + "/Notizen.exe", {u"-liste=Standard"}, bin);
}

void SuiteStartSilentFreshCache(benchmark::State& state) {
  SuiteBench& b = bench();
  const std::string cache = b.run->cacheFolder() + "/Vix_Notizen.exe";
  std::vector<double> starter, direct, own;
  for (auto _ : state) {
    const double floor = directStart();
    std::filesystem::remove(cache);
    const double seconds =
        timeToMain(b.suite->at("VixStarter.exe"), {u"-SILENT", u"Notizen"}, b.suite->root());
    if (floor < 0 || seconds < 0 || !std::filesystem::exists(cache)) {
      state.SkipWithError("the example program was not started from a fresh cache copy");
      break;
    }
    state.SetIterationTime(seconds);
    starter.push_back(seconds * 1e3);
    direct.push_back(floor * 1e3);
    own.push_back((seconds - floor) * 1e3);
  }
  state.counters["starter_ms"] = median(starter);
  state.counters["direct_ms"] = median(direct);
  state.counters["own_ms"] = median(own);
}
BENCHMARK(SuiteStartSilentFreshCache)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void ExampleProgramDirectStart(benchmark::State& state) {
  std::vector<double> direct;
  for (auto _ : state) {
    const double seconds = directStart();
    if (seconds < 0) {
      state.SkipWithError("the example program did not report");
      break;
    }
    state.SetIterationTime(seconds);
    direct.push_back(seconds * 1e3);
  }
  state.counters["direct_ms"] = median(direct);
}
BENCHMARK(ExampleProgramDirectStart)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

struct HandOverBench {
  BenchFolder folder{"vix-handover-bench"};
  std::unique_ptr<ExampleSuite> suite;

  HandOverBench() {
    bench();
    suite = std::make_unique<ExampleSuite>(folder.path() + "/suite");
    // The example program as the newest working copy: the hand-over chooses it.
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(suite->root()) / "Apps/Starter/Bin";
    fs::last_write_time(bin / "VixStarter-1.exe",
                        fs::last_write_time(bin / "VixStarter-2.exe") + std::chrono::hours(1));
  }
};

void SuiteStartHandOver(benchmark::State& state) {
  static HandOverBench handOver;
  const std::string root = handOver.suite->root();
  const std::string bin = handOver.suite->at("Apps/Starter/Bin");
  std::vector<double> whole, direct, own;
  for (auto _ : state) {
    const double floor = timeToMain(bin + "/VixStarter-1.exe", {u"-SILENT", u"Notizen"}, bin);
    const double seconds = timeToMain(root + "/VixStarter.exe", {u"-SILENT", u"Notizen"}, root);
    if (floor < 0 || seconds < 0) {
      state.SkipWithError("the hand-over did not reach the working copy");
      break;
    }
    state.SetIterationTime(seconds);
    whole.push_back(seconds * 1e3);
    direct.push_back(floor * 1e3);
    own.push_back((seconds - floor) * 1e3);
  }
  state.counters["root_ms"] = median(whole);
  state.counters["direct_ms"] = median(direct);
  state.counters["handover_ms"] = median(own);
}
BENCHMARK(SuiteStartHandOver)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
