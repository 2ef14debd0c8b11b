// The text codec on 1 MiB of text with 5% control characters, through the class library
// and PRUT1 as a caller uses them.
#include <benchmark/benchmark.h>

#include <random>

#include "corelib/cls_String.h"
#include "corelib/cls_StringCode.h"

using namespace vix;

namespace {

// 1,048,576 UTF-16 code units; run reports this same count as bytes for every benchmark, whatever
// the operation's actual input.
constexpr size_t kTextSize = 1 << 20;

const Text& sampleText() {
  // Built once on the first call, which each benchmark makes while evaluating run's arguments, so
  // the generation is outside the timed loop.
  static const Text text = [] {
    const Text letters = u"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 äöüßÄÖÜ.,;";
    const char16_t controls[] = {u'\r', u'\n', u'\t', u'\b', u'\0', 31};
    // The fixed seed makes the text identical in every run.
    std::mt19937 random(42);
    Text t(kTextSize, u' ');
    for (auto& ch : t) {
      // One draw decides control or letter (values 0 to 4 of 100, about 5%), a second picks the
      // character; the letter set includes umlauts and ß, so non-ASCII code units are present.
      ch = random() % 100 < 5 ? controls[random() % std::size(controls)] : letters[random() % letters.size()];
    }
    return t;
  }();
  return text;
}

// The input is passed by reference, so no copy is timed; DoNotOptimize keeps each result from
// being discarded.
void run(benchmark::State& prState, Text (*pOperation)(const Text&), const Text& pInput) {
  for (auto _ : prState) benchmark::DoNotOptimize(pOperation(pInput));
  prState.SetBytesProcessed(static_cast<int64_t>(prState.iterations()) * static_cast<int64_t>(kTextSize));
}

Text modulate(const Text& t) {
  return STRING().CODE().MODULATE(t);
}
Text demodulate(const Text& t) {
  return STRING().CODE().DEMODULATE(t);
}
Text crypt(const Text& t) {
  return STRING().CODE().CRYPT(t, u"Passwort");
}
Text decrypt(const Text& t) {
  return STRING().CODE().DECRYPT(t, u"Passwort");
}
Text cryptPlain(const Text& t) {
  return STRING().CODE().CRYPT(t, u"Passwort", true);
}
Text decryptPlain(const Text& t) {
  return STRING().CODE().DECRYPT(t, u"Passwort", true);
}

// Bytes processed count the plain text's 1 MiB in both directions.
void BM_Modulate(benchmark::State& s) {
  run(s, modulate, sampleText());
}
void BM_Demodulate(benchmark::State& s) {
  // Static, so the encoded input is made once, outside timing, and reused by later repetitions;
  // the decrypt benchmarks do the same.
  static const Text modulated = modulate(sampleText());
  run(s, demodulate, modulated);
}
void BM_Crypt(benchmark::State& s) {
  run(s, crypt, sampleText());
}
void BM_Decrypt(benchmark::State& s) {
  static const Text cipher = crypt(sampleText());
  run(s, decrypt, cipher);
}
void BM_CryptPlain(benchmark::State& s) {
  run(s, cryptPlain, sampleText());
}
void BM_DecryptPlain(benchmark::State& s) {
  static const Text cipher = cryptPlain(sampleText());
  run(s, decryptPlain, cipher);
}

}  // namespace

BENCHMARK(BM_Modulate);
BENCHMARK(BM_Demodulate);
BENCHMARK(BM_Crypt);
BENCHMARK(BM_Decrypt);
BENCHMARK(BM_CryptPlain);
BENCHMARK(BM_DecryptPlain);
