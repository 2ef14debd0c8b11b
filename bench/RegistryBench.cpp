// The registry store on 10,000 keys: reads the way the class library's registry root reads
// (create-open, query into a 1000-byte buffer, close) and committed writes (synchronous=FULL),
// directly and through the registry root REGISTRY.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchFolder.h"
#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"

using namespace vix;
using namespace vix::registry;

namespace {

constexpr int kKeys = 10000;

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

}  // namespace
