/*
 * Times the string library's REPLACE on one MiB of text with 10,000 placeholders, once returning a
 * new value and once altering the text in place, and its MATCH over 100,000 file names with three
 * wildcard patterns. The in-place run pauses timing while it copies the input, so only the
 * replacement is measured. Throughput counts input characters for REPLACE and names for MATCH.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "corelib/cls_String.h"

using namespace vix;

namespace {

// One MiB of characters with 10,000 placeholders spread evenly through it.
Text replaceInput() {
  constexpr size_t kSize = 1 << 20;
  constexpr size_t kReplacements = 10000;
  const Text filler = u"Die Software läuft bereits; trotzdem erneut starten? ";
  const Text token = u"%PFAD%";
  // Integer division gives a stride of 104 (1,048,576 / 10,000), so each segment is the
  // 6-character token followed by filler up to the next multiple of 104, and the last segment ends
  // at 1,040,000.
  const size_t stride = kSize / kReplacements;
  Text text;
  text.reserve(kSize);
  for (size_t i = 0; i < kReplacements; ++i) {
    text += token;
    while (text.size() < (i + 1) * stride) text += filler[text.size() % filler.size()];
  }
  while (text.size() < kSize) text += u'x';
  return text;
}

void ReplaceAllReturned(benchmark::State& state) {
  Text text = replaceInput();
  const Text search = u"%PFAD%", with = u"C:\\Vix\\Apps\\Starter\\";
  for (auto _ : state) {
    Variant result = STRING().REPLACE(text, search, with);
    benchmark::DoNotOptimize(result);
  }
  // Throughput counts the input's characters, one byte each as the stored formats hold them.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ReplaceAllReturned)->Unit(benchmark::kMillisecond);

void ReplaceAllInPlace(benchmark::State& state) {
  const Text input = replaceInput();
  const Text search = u"%PFAD%", with = u"C:\\Vix\\Apps\\Starter\\";
  for (auto _ : state) {
    // The in-place call alters its argument, so each iteration needs a fresh copy of the input;
    // copying with timing paused keeps the copy's cost out of the figure.
    state.PauseTiming();
    Text text = input;
    state.ResumeTiming();
    STRING().REPLACE(text, search, with, 0, false, false);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(ReplaceAllInPlace)->Unit(benchmark::kMillisecond);

std::vector<Text> names() {
  const Text stems[] = {u"Bericht", u"Bild", u"VixStarter-", u"Datei", u"Übersicht", u"readme"};
  const Text extensions[] = {u".txt", u".TXT", u".jpg", u".exe", u".vix-db", u".txt.bak"};
  std::vector<Text> out;
  out.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    // The stem follows i % 6 and the extension (i / 6) % 6, so all 36 pairs occur. For example, i
    // = 7 gives stem 1 and extension 1: "Bild7.TXT".
    out.push_back(stems[i % 6] + fromUtf8(std::to_string(i)) + extensions[(i / 6) % 6]);
  }
  return out;
}

void MatchNames(benchmark::State& state, const Text& pattern, bool ignoreCases) {
  const std::vector<Text> list = names();
  for (auto _ : state) {
    int hits = 0;
    // Summing the results gives the loop an observable value, so the MATCH calls cannot be
    // dropped.
    for (const Text& name : list) hits += STRING().MATCH(name, pattern, ignoreCases);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size()));
}
// The three captures run on the same list and differ only in pattern and case handling.
BENCHMARK_CAPTURE(MatchNames, extension_binary, Text(u"*.txt"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MatchNames, extension_ignore_case, Text(u"*.TXT"), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MatchNames, starter_ignore_case, Text(u"vixstarter-?*.e*"), true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
