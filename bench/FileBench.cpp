/*
 * Times storing and reading back 50,000 values of mixed types through cls_File opened with a
 * password. Each benchmark builds its values with mixedValues and writes to one file in a
 * temporary folder of its own, which is removed when the benchmark function returns. The read
 * benchmark stores the file once before its loop and then only reads in the timed iterations. Both
 * count items as lines, not values.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/BenchFolder.h"
#include "files/cls_File.h"
#include "platform/winpath/WinPath.h"

using namespace vix;

namespace {

// 50,000 scalar values of mixed types: 100,000 value lines with their type lines.
constexpr int32_t kValues = 50000;
// Two lines per value, a type line and a value line, so 50,000 values give 100,000 items per
// iteration.
constexpr int64_t kLines = 2 * kValues;

// The index modulo 5 cycles the types: i = 10 gives the integer 70, 11 gives 1.375, 12 a text with
// a tab, 13 false, 14 the date 46014.5; the loop fills indexes 1 through kValues.
VarArray mixedValues() {
  VarArray values = VarArray::vector(1, kValues);
  for (int32_t i = 1; i <= kValues; ++i) {
    switch (i % 5) {
      case 0:
        values.at(i) = Variant(int32_t(i * 7));
        break;
      case 1:
        values.at(i) = Variant(i / 8.0);
        break;
      case 2:
        values.at(i) = Variant(Text(u"Eintrag\t") + fromUtf8(std::to_string(i)));
        break;
      case 3:
        // Among the boolean slots (i = 3, 8, 13, …) the values alternate: 3 gives false, 8 gives
        // true.
        values.at(i) = Variant(i % 2 == 0);
        break;
      default:
        values.at(i) = Variant::date(46000.5 + i);
        break;
    }
  }
  return values;
}

// The file name is converted with winpath::toWindows because OPENURL is handed a Windows-style
// path.
class Scratch {
 public:
  Text file() const { return winpath::toWindows(folder_.path() + "/values.txt"); }

 private:
  BenchFolder folder_{"filebench"};
};

void ValueLinesStoreWithPassword(benchmark::State& state) {
  Scratch scratch;
  VarArray values = mixedValues();
  for (auto _ : state) {
    cls_File file;
    // The file is opened and closed inside each iteration, so opening and closing are part of the
    // time.
    file.OPENURL(scratch.file(), 2, u"Kennwort");
    file.STORE(values);
    file.CLOSEURL();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(ValueLinesStoreWithPassword)->Unit(benchmark::kMillisecond);

void ValueLinesReadWithPassword(benchmark::State& state) {
  Scratch scratch;
  VarArray values = mixedValues();
  {
    cls_File file;
    file.OPENURL(scratch.file(), 2, u"Kennwort");
    file.STORE(values);
    file.CLOSEURL();
  }
  for (auto _ : state) {
    cls_File file;
    file.OPENURL(scratch.file(), 1, u"Kennwort");
    // A fresh array of the stored size in each iteration, so every READ fills an empty array.
    VarArray read = VarArray::vector(1, kValues);
    file.READ(read);
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(ValueLinesReadWithPassword)->Unit(benchmark::kMillisecond);

}  // namespace
