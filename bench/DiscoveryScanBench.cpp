// The client mode's discovery scan of a /24 with two server modules answering: from the start
// of the scan to the second answer taken, and the whole scan of 254 questions. It runs inside a
// private network namespace (this program again, under unshare), with the servers on 127.0.0.2
// and 127.0.0.3 and the client on 127.0.0.57, so no datagram leaves the machine.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/forms/Application.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "screenserver/client/cClient.h"
#include "screenserver/server/cServer.h"
#include "suite/core/CoreRegistry.h"
#include "testing/NetNamespace.h"

using namespace vix;

using namespace vix::screenserver;

namespace {

using Clock = std::chrono::steady_clock;

// Two server modules in a scratch program folder with a registry of its own (web ports of
// the system's choice), made once per process.
struct Servers {
  Servers() {
    folder = (std::filesystem::temp_directory_path() / "vix-discovery-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return;
    std::filesystem::create_directory(folder + "/registry");
    ::setenv("VIX_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
    registry::Registry::resetInstance();
    std::filesystem::current_path(folder);
    core().registry().storeLong(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                                0);
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
      ServerOptions options;
      options.commandLine = u"SERVER";
      options.udpAddress = address;
      options.httpAddress = address;
      auto server = cServer::create(ombr, options);
      server->INIT();
      ok = ok && server->udpPort() == 4950;
      servers.push_back(server);
    }
  }
  std::string folder;
  OmbrFramework ombr;
  std::vector<std::shared_ptr<cServer>> servers;
  bool ok = true;
};

void BM_DiscoveryScanTwoServers(benchmark::State& state) {
  if (!testing::insideNamespace()) {
    const int code = testing::runInsideNamespace({u"--benchmark_filter=^BM_DiscoveryScanTwoServers/"},
                                                 std::chrono::minutes(5));
    for (auto _ : state) {
    }
    state.SkipWithError(code == 0 ? "measured inside a private network namespace: see the run above"
                                  : "the run inside a private network namespace failed");
    return;
  }
  forms::startOffscreen();
  if (!testing::loopbackUp()) {
    state.SkipWithError("the namespace's loopback could not be switched on");
    return;
  }
  static Servers servers;
  if (!servers.ok) {
    state.SkipWithError("the servers could not take port 4950");
    return;
  }
  double wholeScan = 0;
  for (auto _ : state) {
    ClientOptions options;
    options.udpAddress = "127.0.0.57";
    options.udpPort = 0;
    options.notice = [](int32_t, bool, int32_t) {};
    auto client = cClient::create(servers.ombr, options);
    int answers = 0;
    Clock::time_point second{};
    client->onInfo = [&](const Text& pLine) {
      if (pLine.rfind(u"Verbunden mit ", 0) == 0 && ++answers == 2) second = Clock::now();
    };
    const Clock::time_point start = Clock::now();
    client->INIT();
    const Clock::time_point scanned = Clock::now();
    waitFor(
        std::chrono::seconds(2), [&] { return answers >= 2; }, std::chrono::milliseconds(1));
    if (answers < 2) {
      state.SkipWithError("not both servers answered");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(second - start).count());
    wholeScan += std::chrono::duration<double, std::milli>(scanned - start).count();
  }
  if (state.iterations() > 0)
    state.counters["whole_scan_ms"] = wholeScan / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_DiscoveryScanTwoServers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
