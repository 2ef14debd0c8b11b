// The TDC value's calendar arithmetic, and the version reader on a small PE image.
#include <benchmark/benchmark.h>

#include "files/PeVersion.h"
#include "files/cls_TimeTDC.h"
#include "testing/PeBuilder.h"

using namespace vix;

// Each iteration creates a TDC text for 2024-03-day 09:05:07 and parses it back; day % 28 + 1 runs
// 1, 2, …, 28, 1, so the text differs each time and every date is valid.
static void BM_TdcSpecificAndFull(benchmark::State& state) {
  cls_TimeTDC tdc;
  int32_t day = 1;
  for (auto _ : state) {
    const Text t = tdc.CREATE().SPECIFIC(2024, 3, day, 9, 5, 7);
    int32_t y, m, d, h, mi, s, ms;
    tdc.PARSE().FULL(t, y, m, d, h, mi, s, ms);
    benchmark::DoNotOptimize(d);
    day = day % 28 + 1;
  }
}
BENCHMARK(BM_TdcSpecificAndFull);

static void BM_TdcCompare(benchmark::State& state) {
  cls_TimeTDC tdc;
  // The two values straddle midnight: 5 March 23:00 against 6 March 01:30.
  const Text a = tdc.CREATE().SPECIFIC(2024, 3, 5, 23), b = tdc.CREATE().SPECIFIC(2024, 3, 6, 1, 30);
  for (auto _ : state) benchmark::DoNotOptimize(tdc.COMPARE(a, b));
}
BENCHMARK(BM_TdcCompare);

static void BM_PeVersionNumber(benchmark::State& state) {
  // The image is built once before the loop; bytes processed count its size per call.
  const petest::Bytes image = petest::imageWithVersion("1.0.0.175");
  for (auto _ : state) benchmark::DoNotOptimize(pe::versionNumber(std::span<const uint8_t>(image)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_PeVersionNumber);
