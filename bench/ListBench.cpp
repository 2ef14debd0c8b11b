// Speed of the text list on 100,000 items: building a unique list, sorting, searching, and
// saving and loading the list file under a password.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "bench/BenchFolder.h"
#include "corelib/cls_Collection.h"
#include "corelib/cls_CollectionInt.h"
#include "files/StoreFile.h"
#include "platform/runtime/Locale.h"
#include "platform/winpath/WinPath.h"

using namespace vix;

namespace {

constexpr int kItems = 100000;

// Distinct texts in a scrambled order, mixed case, with a common prefix as file names have.
std::vector<Text> names() {
  std::vector<Text> out;
  out.reserve(kItems);
  uint32_t x = 12345;
  for (int i = 0; i < kItems; ++i) {
    x = x * 1103515245u + 12345u;
    out.push_back(u"Apps\\Starter\\Item_" + formatInteger(x % 1000) + u"_" + formatInteger(i) +
                  (i % 2 ? u".EXE" : u".dll"));
  }
  return out;
}

const std::vector<Text>& sample() {
  static const std::vector<Text> all = names();
  return all;
}

void BM_ListAddUnique(benchmark::State& state) {
  for (auto _ : state) {
    cls_Collection c;
    for (const Text& t : sample()) c.add(t);
    benchmark::DoNotOptimize(c.Count());
  }
}
BENCHMARK(BM_ListAddUnique)->Unit(benchmark::kMillisecond);

void BM_ListSort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<cls_Collection>();
    for (const Text& t : sample()) c->ADDQUICK(t);
    state.ResumeTiming();
    c->SORT();
    benchmark::DoNotOptimize(c->ITEMFIRST());
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ListSort)->Unit(benchmark::kMillisecond);

// Present items, searched in list order (argument 1) and scattered (a large prime step),
// as a search for outside names meets them.
void BM_ListFind(benchmark::State& state) {
  cls_Collection c;
  for (const Text& t : sample()) c.add(t);
  const size_t step = static_cast<size_t>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.FIND(sample()[i]));
    i = (i + step) % sample().size();
  }
}
BENCHMARK(BM_ListFind)->Arg(1)->Arg(7919);

void BM_ListFindAbsent(benchmark::State& state) {
  cls_Collection c;
  for (const Text& t : sample()) c.add(t);
  const Text absent = u"Apps\\Starter\\Missing.exe";
  for (auto _ : state) benchmark::DoNotOptimize(c.FIND(absent));
}
BENCHMARK(BM_ListFindAbsent);

void BM_IntListAddUnique(benchmark::State& state) {
  for (auto _ : state) {
    cls_CollectionInt c;
    c.RULE = 1;
    for (int32_t i = 0; i < kItems; ++i) c.add(i * 7919 % kItems);
    benchmark::DoNotOptimize(c.Count());
  }
}
BENCHMARK(BM_IntListAddUnique)->Unit(benchmark::kMillisecond);

// A scratch folder for the list file, removed when the benchmark ends.
class ScratchList {
 public:
  ScratchList() { registerStoreFiles(); }
  Text file() const { return winpath::toWindows(folder_.path() + "/bench.lst"); }

 private:
  BenchFolder folder_{"listbench"};
};

void BM_ListSaveWithPassword(benchmark::State& state) {
  ScratchList scratch;
  cls_Collection c;
  for (const Text& t : sample()) c.ADDQUICK(t);
  for (auto _ : state) {
    if (!c.SAVE(scratch.file(), u"geheim")) state.SkipWithError("SAVE failed");
  }
}
BENCHMARK(BM_ListSaveWithPassword)->Unit(benchmark::kMillisecond);

void BM_ListLoadWithPassword(benchmark::State& state) {
  ScratchList scratch;
  {
    cls_Collection c;
    for (const Text& t : sample()) c.ADDQUICK(t);
    if (!c.SAVE(scratch.file(), u"geheim")) state.SkipWithError("SAVE failed");
  }
  for (auto _ : state) {
    cls_Collection c;
    if (!c.LOAD(scratch.file(), u"geheim") || c.Count() != kItems) state.SkipWithError("LOAD failed");
  }
}
BENCHMARK(BM_ListLoadWithPassword)->Unit(benchmark::kMillisecond);

}  // namespace
