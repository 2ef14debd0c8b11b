// The pack string over a 10,000-element array of mixed numbers, texts and dates, each way.
#include <benchmark/benchmark.h>

#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Variant.h"

using namespace vix;

namespace {

constexpr int32_t kElements = 10000;

VarArray mixedValues() {
  // The bounds 0 to kElements - 1 give the indices that at(i) fills below.
  VarArray values = VarArray::vector(0, kElements - 1);
  const double christmas = *dateSerial(2026, 12, 24);
  for (int32_t i = 0; i < kElements; ++i) {
    // Five kinds in turn, so each makes up 2,000 of the 10,000 elements.
    switch (i % 5) {
      case 0:
        values.at(i) = Variant(i * 37);
        break;
      case 1:
        values.at(i) = Variant(i * 0.125 - 300.5);
        break;
      case 2:
        values.at(i) = Variant(u"Eintrag " + formatInteger(i));
        break;
      case 3:
        values.at(i) = Variant(u"Zeile 1\r\nZeile " + formatInteger(i));
        break;
      default:
        // Adds i to the base plus the fraction (i % 86400) / 86400. For example, i = 9 adds 9 +
        // 9/86400, so each date also gets a time part.
        values.at(i) = Variant::date(christmas + i + (i % 86400) / 86400.0);
        break;
    }
  }
  return values;
}

}  // namespace

static void BM_Pack(benchmark::State& state) {
  const VarArray values = mixedValues();
  for (auto _ : state) benchmark::DoNotOptimize(STRING().PACK().PACK(values));
  state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond);

static void BM_Unpack(benchmark::State& state) {
  // The package is built once outside the timing. The same target array is then refilled by every
  // UNPACK.
  const Text package = STRING().PACK().PACK(mixedValues());
  VarArray values = VarArray::vector(0, kElements - 1);
  for (auto _ : state) {
    STRING().PACK().UNPACK(package, values);
    benchmark::DoNotOptimize(values);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond);
