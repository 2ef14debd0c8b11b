// Unpacking the larger QuickLZ reference blocks at each level, and packing their inputs with our
// own packer at levels 1 and 3, with memcpy of the same size beside them in the same run; bytes
// processed count the unpacked data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/quicklz/QuickLz.h"
#include "platform/quicklz/QuickLzPack.h"

namespace {

// Built from VIX_SOURCE_DIR when compiled. Every input and reference block is read from this
// folder.
const std::string kFolder = VIX_SOURCE_DIR "/../shared/testdata/quicklz";

std::string readFile(const std::string& pName) {
  std::ifstream in(kFolder + "/" + pName, std::ios::binary);
  // A missing file yields an empty string. The callers report it as missing, which an empty file
  // would also be.
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void unpackBlock(benchmark::State& prState, const std::string& pFile) {
  const std::string packed = readFile(pFile);
  if (packed.empty()) {
    prState.SkipWithError(("missing reference block " + kFolder + "/" + pFile).c_str());
    return;
  }
  // The size comes from the block's header, so bytes processed count the unpacked data, as the
  // memcpy runs do.
  const size_t size = vix::quicklz::readHeader(packed).unpackedSize;
  for (auto _ : prState) benchmark::DoNotOptimize(vix::quicklz::unpack(packed));
  prState.SetBytesProcessed(static_cast<int64_t>(prState.iterations() * size));
}

// The same number of bytes into a fresh string, as the unpacking hands out its own.
void copyRaw(benchmark::State& prState, const std::string& pFile) {
  const std::string raw = readFile(pFile);
  if (raw.empty()) {
    prState.SkipWithError(("missing reference input " + kFolder + "/" + pFile).c_str());
    return;
  }
  for (auto _ : prState) {
    std::string copy(raw.size(), '\0');
    std::memcpy(copy.data(), raw.data(), raw.size());
    benchmark::DoNotOptimize(copy);
  }
  prState.SetBytesProcessed(static_cast<int64_t>(prState.iterations() * raw.size()));
}

void packRaw(benchmark::State& prState, const std::string& pFile, int pLevel) {
  const std::string raw = readFile(pFile);
  if (raw.empty()) {
    prState.SkipWithError(("missing reference input " + kFolder + "/" + pFile).c_str());
    return;
  }
  size_t packed = 0;
  for (auto _ : prState) {
    const std::string block = vix::quicklz::pack(raw, pLevel);
    // Keeps the size of the last block packed, for the ratio below.
    packed = block.size();
    benchmark::DoNotOptimize(block);
  }
  prState.SetBytesProcessed(static_cast<int64_t>(prState.iterations() * raw.size()));
  // Packed size over raw size: 100,000 bytes packed to 35,000 give 0.35.
  prState.counters["ratio"] = double(packed) / double(raw.size());
}

// Registers the benchmarks during static initialisation, through the lambda that sets this flag,
// so they exist before the benchmarks run.
const bool kRegistered = [] {
  // Three inputs at two levels give six pack benchmarks, for example
  // "BM_QuickLzPack/mixed300k/l3".
  for (const char* name : {"updatelist", "mixed300k", "random100k"}) {
    for (int level : {1, 3}) {
      benchmark::RegisterBenchmark(
          ("BM_QuickLzPack/" + std::string(name) + "/l" + std::to_string(level)).c_str(), packRaw,
          std::string(name) + ".raw", level);
    }
  }
  // random100k is only packed. Each of these two inputs gets one memcpy run and four unpack runs,
  // such as "mixed300k.v150-l2.qlz".
  for (const char* name : {"updatelist", "mixed300k"}) {
    benchmark::RegisterBenchmark(("BM_QuickLzMemcpy/" + std::string(name)).c_str(), copyRaw,
                                 std::string(name) + ".raw");
    for (const char* variant : {"v150-l1", "v150-l2", "v150-l3", "v14x-l1"}) {
      const std::string file = std::string(name) + "." + variant + ".qlz";
      benchmark::RegisterBenchmark(("BM_QuickLzUnpack/" + std::string(name) + "/" + variant).c_str(),
                                   unpackBlock, file);
    }
  }
  // The value is only there so that the lambda runs once.
  return true;
}();

}  // namespace
