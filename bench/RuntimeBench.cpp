// Conversions every stored format goes through: UTF-16 <-> ANSI bytes and number text, and
// the case mapping that every case-insensitive comparison and key goes through.
#include <benchmark/benchmark.h>

#include "platform/runtime/Locale.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

using namespace vix;

static void BM_AnsiRoundTrip(benchmark::State& state) {
  Text text;
  // The sample has eight characters, so i % 8 only ever picks indices 0 to 7 and never its
  // terminator; the text is 2^20 characters of that cycle, including non-ASCII letters and CR LF.
  for (int i = 0; i < (1 << 20); ++i) text.push_back(static_cast<char16_t>(u"aäö€ \r\nZ"[i % 8]));
  for (auto _ : state) {
    std::string bytes = toAnsi(text);
    Text back = fromAnsi(bytes);
    benchmark::DoNotOptimize(back);
  }
  // One unit per character of the UTF-16 text per round trip, i.e. 2^20 per iteration.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AnsiRoundTrip);

static void BM_NumberText(benchmark::State& state) {
  double x = 0;
  for (auto _ : state) {
    Text t = formatDouble(1234.5678 + x);
    // Adding the parsed value back, scaled by 1e-9, makes each input depend on the previous
    // output; a failed parse adds 0.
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

// A text of 1 MB (2^20 characters) made by repeating a sample.
static Text repeatedText(const Text& pSample) {
  Text text;
  text.reserve(1 << 20);
  // The index wraps over the sample, so a 64-character sample repeats 16384 times.
  for (size_t i = 0; i < (1u << 20); ++i) text.push_back(pSample[i % pSample.size()]);
  return text;
}

static void hUpper(benchmark::State& state, const Text& pSample) {
  const Text text = repeatedText(pSample);
  for (auto _ : state) {
    Text up = upper(text);
    benchmark::DoNotOptimize(up);
  }
  // Counted as UTF-16 bytes: 2^20 characters × 2 bytes per iteration.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}

static void BM_UpperGerman(benchmark::State& state) {
  hUpper(state, T("Größere Änderungen an der Übersicht, 12 Einträge; Straße 7b.\r\n"));
}
BENCHMARK(BM_UpperGerman);

static void BM_UpperMixedScripts(benchmark::State& state) {
  hUpper(state, T("Ärger ǎạ ıİ Ωμέγα Привет ქართული 日本語ａｂｃ Ⓐⓑ ŋŉ "));
}
BENCHMARK(BM_UpperMixedScripts);
