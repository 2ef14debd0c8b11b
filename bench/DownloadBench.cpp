// A 50 MB update file through the download driver from the loopback update server into the
// update folder (window shown offscreen, size test and time stamp included), beside curl -o of
// the same file from the same server in the same run, over HTTP and HTTPS; and the same
// download checked against its SHA-256 as an installation that trusts update keys checks it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/updatesign/UpdateSign.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/update/mdl_Download.h"
#include "testing/TestFiles.h"
#include "testing/UpdateServerFixture.h"

#include "platform/forms/Application.h"

namespace {

using vix::testing::ScratchFolder;
using vix::testing::UpdateServer;

constexpr int32_t kSize = 50 << 20;
constexpr const char* kPath = "/update/APPS/Notizen/Bin/Notizen.exe";

// The served root with its one large file, made once per process.
const ScratchFolder& servedRoot() {
  static ScratchFolder root("vix-download-bench-root");
  static const bool made = [] {
    std::filesystem::create_directories(root.at("update/APPS/Notizen/Bin"));
    std::string bytes(kSize, '\0');
    std::mt19937 random(7);
    for (char& b : bytes) b = static_cast<char>(random());
    std::ofstream(root.path() + kPath, std::ios::binary) << bytes;
    return true;
  }();
  (void)made;
  return root;
}

UpdateServer::Scheme schemeOf(const benchmark::State& state) {
  return state.range(0) ? UpdateServer::Scheme::https : UpdateServer::Scheme::http;
}

// The digest of the served file, as its line in a signed answer gives it.
const std::string& servedDigest() {
  static const std::string digest =
      vix::updatesign::fileSha256Hex(servedRoot().path() + kPath).value_or(std::string());
  return digest;
}

void downloadDriver(benchmark::State& state, bool pChecked) {
  vix::forms::startOffscreen();
  const std::string expected = pChecked ? servedDigest() : std::string();
  UpdateServer server(servedRoot().path(), schemeOf(state));
  ScratchFolder suite("vix-download-bench-suite");
  vix::starter::gBasePath = vix::winpath::toWindows(suite.path()) + u"\\";
  vix::starter::downloadSetup().fileLine = nullptr;
  vix::starter::downloadSetup().hashStored = pChecked;
  const vix::Text url = vix::fromUtf8(server.url(kPath));
  for (auto _ : state) {
    const vix::Variant stored =
        vix::starter::DOWNLOAD(url, u"_update\\APPS\\Notizen\\Bin\\Notizen.exe", 46005.5, kSize, 1, 1, 0,
                               kSize, false, u"", u"", u"APPS\\Notizen\\Bin\\Notizen.exe");
    if (stored.isEmpty() || !stored.toBool()) {
      state.SkipWithError("the download failed");
      break;
    }
    if (pChecked && vix::starter::lastStoredDigest() != expected) {
      state.SkipWithError("the stored file does not have its digest");
      break;
    }
  }
  vix::starter::DOWNLOADCLOSE();
  vix::starter::downloadSetup().hashStored = false;
  state.SetBytesProcessed(state.iterations() * int64_t{kSize});
}

void BM_DownloadDriver(benchmark::State& state) {
  downloadDriver(state, false);
}
BENCHMARK(BM_DownloadDriver)->ArgName("https")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same download, its bytes hashed as they are written and the digest compared.
void BM_DownloadDriverChecked(benchmark::State& state) {
  downloadDriver(state, true);
}
BENCHMARK(BM_DownloadDriverChecked)
    ->ArgName("https")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CurlProgram(benchmark::State& state) {
  UpdateServer server(servedRoot().path(), schemeOf(state));
  ScratchFolder target("vix-download-bench-curl");
  std::vector<std::string> words{"/usr/bin/curl",  "-s", "-f", "-o", target.at("Notizen.exe"),
                                 server.url(kPath)};
  if (!server.caFile().empty()) words.insert(words.begin() + 1, {"--cacert", server.caFile()});
  for (auto _ : state) {
    if (!vix::testing::runQuietly(words)) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSize});
}
BENCHMARK(BM_CurlProgram)->ArgName("https")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
