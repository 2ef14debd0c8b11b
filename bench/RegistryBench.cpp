// The registry store on 10,000 keys (and 500 keys of 20 settings each): reads the way the class library's
// registry root reads (create-open, query into a 1000-byte buffer, close) and committed writes
// (synchronous=FULL), directly and through the registry root REGISTRY; and a fresh process that reads values
// from the same store, beside the bare start of the same program (nothing read) in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "corelib/cls_Registry.h"
#include "platform/os/Process.h"
#include "platform/registry/Registry.h"

using namespace vix;
using namespace vix::registry;

namespace {

constexpr int kKeys = 10000;
// Keys of settings beside them, each with its values "Setting0" and on.
constexpr int kGroups = 500;
constexpr int kGroupValues = 20;

Text keyPath(int i) {
  return fromUtf8("Software\\Morvane\\Bench\\Key" + std::to_string(i));
}

// One store for the whole run, filled without fsync and then used durably.
class BenchStore {
 public:
  BenchStore() {
    options_.userFile = dir_ + "/user.db";
    options_.machineFile = dir_ + "/machine.db";
    {
      StoreOptions fill = options_;
      fill.durable = false;
      Registry reg(fill);
      for (int i = 0; i < kKeys; ++i) {
        HKEY key = 0;
        reg.createKey(kCurrentUser, keyPath(i), &key);
        reg.setValue(key, u"Value", kRegSz, stringData(u"text of key " + fromUtf8(std::to_string(i))));
        reg.closeKey(key);
      }
      for (int g = 0; g < kGroups; ++g) {
        HKEY key = 0;
        reg.createKey(kCurrentUser, fromUtf8("Software\\Morvane\\Settings\\Group" + std::to_string(g)), &key);
        for (int v = 0; v < kGroupValues; ++v)
          reg.setValue(key, fromUtf8("Setting" + std::to_string(v)), kRegSz,
                       stringData(u"C:\\Morvane\\Apps\\"));
        reg.closeKey(key);
      }
    }
    registry_ = std::make_unique<Registry>(options_);
    // The registry root works on the process's registry: the same files.
    ::setenv("VIX_REGISTRY_DIR", dir_.c_str(), 1);
    Registry::resetInstance();
  }
  Registry& registry() { return *registry_; }

 private:
  BenchFolder folder_{"vixreg-bench"};  // first: the store lives in it and goes before it
  const std::string& dir_ = folder_.path();
  StoreOptions options_;
  std::unique_ptr<Registry> registry_;
};

BenchStore& store() {
  static BenchStore s;
  return s;
}

void BM_RegistryReadString(benchmark::State& state) {
  Registry& reg = store().registry();
  int i = 0;
  uint8_t buffer[1000];
  for (auto _ : state) {
    HKEY key = 0;
    if (reg.createKey(kCurrentUser, keyPath(i), &key) != kSuccess) state.SkipWithError("open failed");
    uint32_t type = 0, size = sizeof buffer;
    if (reg.queryValue(key, u"Value", &type, buffer, &size) != kSuccess) state.SkipWithError("read failed");
    reg.closeKey(key);
    benchmark::DoNotOptimize(buffer);
    i = (i + 7919) % kKeys;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryReadString);

void BM_RegistryCommittedWrite(benchmark::State& state) {
  Registry& reg = store().registry();
  int i = 0;
  for (auto _ : state) {
    HKEY key = 0;
    if (reg.createKey(kCurrentUser, keyPath(i), &key) != kSuccess) state.SkipWithError("open failed");
    if (reg.setValue(key, u"Written", kRegDword, dwordData(static_cast<uint32_t>(i))) != kSuccess)
      state.SkipWithError("write failed");
    reg.closeKey(key);
    i = (i + 7919) % kKeys;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryCommittedWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegistryEnumerateKeys(benchmark::State& state) {
  Registry& reg = store().registry();
  HKEY key = 0;
  reg.openKey(kCurrentUser, u"Software\\Morvane\\Bench", &key);
  std::vector<Text> names;
  for (auto _ : state) {
    reg.listKeys(key, &names);
    benchmark::DoNotOptimize(names.data());
  }
  reg.closeKey(key);
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_RegistryEnumerateKeys)->Unit(benchmark::kMillisecond);

// The class library's registry root on the same store (through the process's registry).
void BM_RegistryRootStringRead(benchmark::State& state) {
  store();
  cls_RegistryRead& read = REGISTRY().READ();
  int i = 0;
  for (auto _ : state) {
    const Text text = read.STRINGVAL(HKEY_CURRENT_USER, keyPath(i) + u"\\Value", u"missing");
    if (text == u"missing") state.SkipWithError("read failed");
    benchmark::DoNotOptimize(text.data());
    i = (i + 7919) % kKeys;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryRootStringRead);

void BM_RegistryRootStringWrite(benchmark::State& state) {
  store();
  cls_RegistryStore& write = REGISTRY().STORE();
  int i = 0;
  for (auto _ : state) {
    if (!write.STRINGVAL(HKEY_CURRENT_USER, keyPath(i) + u"\\Stamp", u"2026-12-15 06:00:00"))
      state.SkipWithError("write failed");
    i = (i + 7919) % kKeys;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryRootStringWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh process of the probe program reading pCount values of pPattern: its time from start
// to end in seconds, negative when it failed.
double probeRun(const char16_t* pPattern, long pCount) {
  store();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid =
      os::startProgram(VIX_BIN_DIR "/vix_registry_probe", {pPattern, fromUtf8(std::to_string(pCount))});
  const int exit = pid > 0 ? os::waitForExit(pid) : -1;
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return exit == 0 ? took : -1;
}

double median(std::vector<double> pValues) {
  if (pValues.empty()) return 0;
  std::sort(pValues.begin(), pValues.end());
  const size_t middle = pValues.size() / 2;
  return pValues.size() % 2 ? pValues[middle] : (pValues[middle - 1] + pValues[middle]) / 2;
}

// A fresh process reading state.range(0) values, each iteration next to a bare start of the
// same program. Counters (medians): "start_ms" the bare start, "beyond_ms" what the reads add
// to it, "reads_per_s" the reads over that added time.
void freshProcessRead(benchmark::State& state, const char16_t* pPattern) {
  const long count = state.range(0);
  std::vector<double> bare, reading;
  for (auto _ : state) {
    const double start = probeRun(pPattern, 0), took = probeRun(pPattern, count);
    if (start < 0 || took < 0) {
      state.SkipWithError("the probe failed");
      break;
    }
    state.SetIterationTime(took);
    bare.push_back(start);
    reading.push_back(took);
  }
  const double beyond = median(reading) - median(bare);
  state.counters["start_ms"] = median(bare) * 1e3;
  state.counters["beyond_ms"] = beyond * 1e3;
  state.counters["reads_per_s"] = beyond > 0 ? static_cast<double>(count) / beyond : 0;
}

// Ten values of one key after another, as a program reads its settings.
void BM_RegistryFreshProcessGrouped(benchmark::State& state) {
  freshProcessRead(state, u"grouped");
}
BENCHMARK(BM_RegistryFreshProcessGrouped)
    ->Arg(50)
    ->Arg(5000)
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Every value in a key of its own: each read opens a key not read before. 500 reads are about
// where reading the keys' siblings ahead costs the most and has paid off the least.
void BM_RegistryFreshProcessSpread(benchmark::State& state) {
  freshProcessRead(state, u"spread");
}
BENCHMARK(BM_RegistryFreshProcessSpread)
    ->Arg(50)
    ->Arg(500)
    ->Arg(5000)
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
