// Splitting speed of the library's field splitter on pack-string-like texts, and of the path
// parser on typical paths.
#include <benchmark/benchmark.h>

#include <vector>

#include "corelib/cls_String.h"
#include "corelib/cls_StringParse.h"
#include "corelib/cls_StringURL.h"

using namespace vix;

namespace {

// Type code and value pairs, each field ended by the character 8, as the pack string writes them.
Text packLike(int values) {
  Text text;
  for (int i = 0; i < values; ++i) {
    // Each value is two fields, the type code "8" and the text, so Arg(4) makes 8 fields ending in
    // the separator.
    text += u"8\x08";
    text += u"value number " + fromUtf8(std::to_string(i)) + u"\x08";
  }
  return text;
}

void BM_FieldReusedArray(benchmark::State& state) {
  const Text text = packLike(static_cast<int>(state.range(0)));
  // The array is declared outside the loop, so whatever storage FIELD leaves in it is there on the
  // next call; BM_FieldFreshArray starts each call with an empty array for comparison.
  std::vector<Text> parts;
  int32_t count = 0;
  for (auto _ : state) {
    STRING().PARSE().FIELD(text, count, parts, u"\x08");
    benchmark::DoNotOptimize(parts.data());
  }
  // Text holds UTF-16 code units, so the byte count is the length times two.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_FieldReusedArray)->Arg(4)->Arg(100)->Arg(10000);

void BM_FieldFreshArray(benchmark::State& state) {
  const Text text = packLike(static_cast<int>(state.range(0)));
  int32_t count = 0;
  for (auto _ : state) {
    std::vector<Text> parts;
    STRING().PARSE().FIELD(text, count, parts, u"\x08");
    benchmark::DoNotOptimize(parts.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_FieldFreshArray)->Arg(4)->Arg(100)->Arg(10000);

void BM_Commands(benchmark::State& state) {
  Text text;
  // Each repetition has commas both inside nested parentheses and between repetitions, which tests
  // the bracket arguments passed to COMMANDS.
  for (int i = 0; i < state.range(0); ++i) text += u"name(a,b(c,d)),";
  std::vector<Text> parts;
  int32_t count = 0;
  for (auto _ : state) {
    STRING().PARSE().COMMANDS(text, count, parts, u",", u"(", u")");
    benchmark::DoNotOptimize(parts.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_Commands)->Arg(100);

void BM_PathParts(benchmark::State& state) {
  const Text path = u"C:\\Vix\\Apps\\Starter\\Bin\\VixStarter-12.exe";
  for (auto _ : state) {
    // Both results go to DoNotOptimize, so neither call is optimized away.
    benchmark::DoNotOptimize(STRING().URL().PATHLAST(path));
    benchmark::DoNotOptimize(STRING().URL().POSTFIX(path));
  }
}
BENCHMARK(BM_PathParts);

void BM_Relation(benchmark::State& state) {
  const Text child = u"C:\\Vix\\Apps\\Starter\\Bin\\VixStarter.exe";
  // The two paths share only the "C:\Vix" prefix and split at the third component.
  const Text parent = u"C:\\Vix\\Libs\\Shared\\bin\\x.dll";
  for (auto _ : state) benchmark::DoNotOptimize(STRING().URL().RELATION(child, parent));
}
BENCHMARK(BM_Relation);

}  // namespace
