// Conversions every stored format goes through: UTF-16 <-> ANSI bytes and number text.
#include <benchmark/benchmark.h>

#include "platform/runtime/Locale.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

using namespace vix;

static void BM_AnsiRoundTrip(benchmark::State& state) {
  Text text;
  for (int i = 0; i < (1 << 20); ++i) text.push_back(static_cast<char16_t>(u"aäö€ \r\nZ"[i % 8]));
  for (auto _ : state) {
    std::string bytes = toAnsi(text);
    Text back = fromAnsi(bytes);
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AnsiRoundTrip);

static void BM_NumberText(benchmark::State& state) {
  double x = 0;
  for (auto _ : state) {
    Text t = formatDouble(1234.5678 + x);
    x += parseNumber(t).value_or(0) * 1e-9;
  }
  benchmark::DoNotOptimize(x);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NumberText);

static void BM_DateText(benchmark::State& state) {
  const double serial = *dateSerial(2026, 12, 24) + timeSerial(10, 30, 0);
  for (auto _ : state) {
    Text t = formatDate(serial);
    benchmark::DoNotOptimize(parseDate(t));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DateText);
