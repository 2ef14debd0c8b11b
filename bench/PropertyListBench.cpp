/*
 * Times corelib paths: lookups in a property list filled like a parsed command line, and one 1 MB
 * hex section written to a NAB file in a scratch folder and read back.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/BenchFolder.h"
#include "corelib/cls_PropertyList.h"
#include "files/cls_FileNAB.h"
#include "platform/winpath/WinPath.h"

using namespace vix;

namespace {

// A parsed command line: the options the starter tests one after the other.
void PropertyListCommandLineLookups(benchmark::State& state) {
  cls_PropertyList list;
  const Text names[] = {u"APP",     u"FILE", u"WAIT",   u"UPDATE", u"BASE",   u"ONLINE",
                        u"OFFLINE", u"SYNC", u"SILENT", u"DEBUG",  u"TARGET", u"SOURCE"};
  // Each name is stored with its own value, for example "APP" with "APP-Wert".
  for (const Text& name : names) list.value(name, Variant(), Variant(name + u"-Wert"));
  for (auto _ : state) {
    for (const Text& name : names) {
      benchmark::DoNotOptimize(list.EXISTS(name));
      benchmark::DoNotOptimize(list.value(name));
    }
    // A name that is never stored, so each pass also times one miss.
    benchmark::DoNotOptimize(list.EXISTS(u"INSTALLER"));
  }
  // 25 lookups per pass: 12 EXISTS, 12 value reads and the one miss.
  state.SetItemsProcessed(state.iterations() * 25);
}
BENCHMARK(PropertyListCommandLineLookups);

class Scratch {
 public:
  // The scratch path is handed to cls_FileNAB in Windows form.
  Text file() const { return winpath::toWindows(folder_.path() + "/block.nab"); }

 private:
  BenchFolder folder_{"nabbench"};
};

// One hex section of 1 MB written and read back.
void FileNABHexBlockRoundTrip(benchmark::State& state) {
  constexpr size_t kBytes = 1 << 20;
  Scratch scratch;
  std::string bytes(kBytes, '\0');
  // i * 131 % 251 gives bytes from 0 to 250 in a pattern that changes from byte to byte. For
  // example, i = 2 gives 262 % 251 = 11.
  for (size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  const Text block = fromAnsi(bytes);
  for (auto _ : state) {
    {
      // The inner block destroys the writer before the same file is opened again for reading.
      cls_FileNAB nab;
      nab.OPENURL(scratch.file(), 2);
      nab.STORESECTION(1, u"Block");
      nab.STOREHEX(block);
    }
    cls_FileNAB nab;
    nab.OPENURL(scratch.file(), 1);
    int32_t type = 0;
    Text section, name;
    Variant value;
    nab.READNEXT(type, section, name, value);
    nab.READNEXT(type, section, name, value);
    // Only the value from the second READNEXT is checked: its text must hold kBytes characters
    // again.
    if (value.toText().size() != kBytes) state.SkipWithError("block changed");
  }
  // Counts kBytes per pass, although each pass both writes and reads them.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes));
}
BENCHMARK(FileNABHexBlockRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
