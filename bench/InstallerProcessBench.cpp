// The unattended installer as a whole process, as a script runs it: the root copy of an example
// suite assembled from this build started with "-INSTALLER -SYNC -SOURCE <src> -TARGET <dst>",
// timed from its start until it and everything it started have ended.
//
// - BM_InstallerProcessNothingToDo: source and target hold the same 20,000 files; nothing is
//   copied. Counter "ms": the median run.
// - BM_InstallerProcessCopy: 2,000 files of 200 KB (400 MB) into an empty target, next to `cp -a`
//   of the same tree in the same run. Counters "cp_a_ms" and "ratio" (ours / cp -a, medians).
// - BM_InstallerProcessSuiteNothingToDo and BM_InstallerProcessSuiteCopy: the same on trees
//   shaped like an installed suite (makeSuiteTree: packages, names with blanks), source and
//   target given as drive letters of the drive map (VIX_DRIVES "S:" and "T:"): 20,000 files in
//   650 folders against a target just copied with `cp -a`, and 2,000 files (400 MB) into an
//   empty target beside `cp -a` of the same tree. Counter "cpu_ms": the processor time of the
//   run's processes (median), the part of a run on a busy machine that the other load leaves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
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

// Processor seconds (user and system) of the children that have ended so far.
double childrenCpuSeconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One unattended run; its time in seconds, negative when a process of it failed. The roots are
// native folders, or Windows folder texts when pWindowsRoots is set. pCpu, when given, receives
// the processor seconds of the run's processes: on a busy machine the part of the time that
// does not depend on the other load.
double installRun(const std::string& pSource, const std::string& pTarget, bool pWindowsRoots = false,
                  double* pCpu = nullptr) {
  InstallerBench& b = bench();
  const double cpuBefore = childrenCpuSeconds();
  const std::string tail = pWindowsRoots ? "" : "/";
  const auto start = std::chrono::steady_clock::now();
  startProgram(
      b.suite->at("VixStarter.exe"),
      {u"-INSTALLER", u"-SYNC", u"-SOURCE", fromUtf8(pSource + tail), u"-TARGET", fromUtf8(pTarget + tail)},
      b.folder.path());
  const RunOutcome outcome = waitForAllChildren(std::chrono::seconds(120));
  const double took = seconds(start);
  if (pCpu) *pCpu = childrenCpuSeconds() - cpuBefore;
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

// `cp -a pFrom pTo`: its time in seconds, negative when it failed.
double copyWithCp(const std::string& pFrom, const std::string& pTo) {
  static const std::string cp = findOnSearchPath("cp");
  if (cp.empty()) return -1;
  const auto start = std::chrono::steady_clock::now();
  if (waitForExit(startProgram(cp, {u"-a", fromUtf8(pFrom), fromUtf8(pTo)})) != 0) return -1;
  return seconds(start);
}

// Drive S: for pRoot/src and T: for pRoot/dst while it lives.
struct SuiteDrives {
  explicit SuiteDrives(const std::string& pRoot) {
    bench().run->set("VIX_DRIVES", "S:=" + pRoot + "/src;T:=" + pRoot + "/dst");
  }
  ~SuiteDrives() { bench().run->unset("VIX_DRIVES"); }
};

void BM_InstallerProcessSuiteNothingToDo(benchmark::State& state) {
  const std::string root = bench().folder.path() + "/suite unchanged";
  makeSuiteTree(root + "/src", 650, 20000, 4096);
  if (copyWithCp(root + "/src", root + "/dst") < 0) {
    state.SkipWithError("cp -a failed");
    return;
  }
  SuiteDrives drives(root);
  std::vector<double> runs, cpu;
  for (auto _ : state) {
    double cpuSeconds = 0;
    const double took = installRun("S:\\", "T:\\", true, &cpuSeconds);
    if (took < 0) {
      state.SkipWithError("the unattended run failed");
      break;
    }
    state.SetIterationTime(took);
    runs.push_back(took * 1e3);
    cpu.push_back(cpuSeconds * 1e3);
  }
  state.counters["ms"] = median(runs);
  state.counters["cpu_ms"] = median(cpu);
  state.counters["files"] = 20000;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_InstallerProcessSuiteNothingToDo)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InstallerProcessSuiteCopy(benchmark::State& state) {
  const std::string root = bench().folder.path() + "/suite copy";
  const std::string source = root + "/src", target = root + "/dst", cp = root + "/cp";
  makeSuiteTree(source, 650, 2000, 409600);
  SuiteDrives drives(root);
  std::vector<double> ours, theirs, cpu;
  for (auto _ : state) {
    std::filesystem::remove_all(target);
    std::filesystem::remove_all(cp);
    std::filesystem::create_directory(target);
    ::sync();  // both start without the other's dirty pages in the way
    const double cpSeconds = copyWithCp(source, cp);
    if (cpSeconds < 0) {
      state.SkipWithError("cp -a failed");
      break;
    }
    ::sync();
    double cpuSeconds = 0;
    const double took = installRun("S:\\", "T:\\", true, &cpuSeconds);
    if (took < 0 ||
        !std::filesystem::exists(target + "/Apps/OSDServer/Daten und Bilder 43/Datei 1997 Inhalt.dat")) {
      state.SkipWithError("the unattended copy failed");
      break;
    }
    state.SetIterationTime(took);
    ours.push_back(took);
    theirs.push_back(cpSeconds);
    cpu.push_back(cpuSeconds * 1e3);
  }
  const double cpMedian = median(theirs);
  state.counters["cp_a_ms"] = cpMedian * 1e3;
  state.counters["ratio"] = cpMedian > 0 ? median(ours) / cpMedian : 0;
  state.counters["cpu_ms"] = median(cpu);
  state.counters["MB"] = 400;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_InstallerProcessSuiteCopy)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
