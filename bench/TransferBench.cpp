// Fetching an address into its temporary copy, as the file object does, from the loopback
// HTTP server: the whole path of libcurl, the event pump and the file write.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>

#include "files/TempFolder.h"
#include "platform/os/SafeFile.h"
#include "platform/transfer/Transfer.h"
#include "platform/winpath/WinPath.h"
#include "testing/http/LoopbackHttpServer.h"

namespace {

void BM_FetchIntoTemporaryCopy(benchmark::State& state) {
  const int64_t size = state.range(0);
  const std::string scratch = (std::filesystem::temp_directory_path() / "transfer-bench").string();
  std::filesystem::create_directories(scratch);
  vix::testing::LoopbackHttpServer server(scratch);
  const std::string url = server.url("http", "/bytes?size=" + std::to_string(size));
  const std::string folder = vix::winpath::toNative(vix::temporaryFolder());
  std::mt19937 random(std::random_device{}());
  for (auto _ : state) {
    std::string copy;
    vix::os::UniqueFd fd;
    while (!fd) {
      copy = folder + "pru_inet_" + std::to_string(random() % 10000) + ".tmp";
      fd = vix::os::createExclusive(copy);
    }
    const vix::transfer::Result r = vix::transfer::fetchToFd(url, fd.get());
    fd.reset();
    unlink(copy.c_str());
    if (!r.ok() || r.received != size) {
      state.SkipWithError(("fetch failed: " + r.message).c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_FetchIntoTemporaryCopy)->Arg(50 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
