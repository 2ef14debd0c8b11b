// The screenshot server's live image (about 150 KB) asked for by 40 concurrent clients with
// wrk over loopback, next to nginx serving the same bytes as a file from a folder of this
// run; both are single-threaded (nginx with one process, no master). The figure that counts
// is requests per second; the target is at least half of nginx's. Each run is bounded (wrk
// -d5s, --timeout 5s) and both servers listen on 127.0.0.1 only.
//   make bench BENCH_ARGS=--benchmark_filter=LiveImage
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "bench/BenchFolder.h"
#include "bench/BenchScreenServer.h"
#include "corelib/cls_Registry.h"
#include "platform/forms/Application.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "screenserver/server/cServer.h"
#include "suite/core/CoreRegistry.h"
#include "suite/ombr/OmbrFramework.h"

using namespace vix;

using namespace vix::screenserver;

namespace {

constexpr int kClients = 40;
constexpr size_t kImageBytes = 150 * 1024;

std::string liveImage() {
  std::string image(kImageBytes, '\0');
  std::mt19937 random(22);
  for (char& c : image) c = static_cast<char>(random());
  image[0] = '\xFF';
  image[1] = '\xD8';
  return image;
}

uint16_t freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

bool accepts(uint16_t pPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(pPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// Runs the program's own event loop, as the real program does, until the child ends (its
// pidfd turns readable) or 60 seconds pass; the wait helpers' 10 ms rounds would throttle
// the server being measured.
void runEventLoopUntilExit(pid_t pPid) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pPid, 0));
  if (pidfd < 0) return;
  QEventLoop loop;
  QSocketNotifier ended(pidfd, QSocketNotifier::Read);
  QObject::connect(&ended, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
  loop.exec();
  ::close(pidfd);
}

struct WrkFigures {
  double requests = 0;
  double seconds = 0;
  double errors = 0;
  double bytes = 0;
  bool ok = false;
};

// Runs wrk against the address while this thread's events run (our server answers on it);
// the figures come from wrk's done() hook, written into the folder.
WrkFigures runWrk(const std::string& pFolder, const std::string& pUrl) {
  const std::string report = pFolder + "/wrk-report.txt";
  const std::string script = pFolder + "/report.lua";
  std::ofstream(script) << "done = function(summary, latency, requests)\n"
                           "  local e = summary.errors\n"
                           "  local f = io.open(\""
                        << report
                        << "\", \"w\")\n"
                           "  f:write(string.format(\"%d %d %d %d\\n\", summary.requests, summary.duration,\n"
                           "    e.connect + e.read + e.write + e.status + e.timeout, summary.bytes))\n"
                           "  f:close()\n"
                           "end\n";
  WrkFigures figures;
  const std::string wrk = findOnSearchPath("wrk");
  if (wrk.empty()) return figures;
  const pid_t pid = startProgram(wrk, {u"-t4", u"-c" + fromUtf8(std::to_string(kClients)), u"-d5s",
                                       u"--timeout", u"5s", u"-s", fromUtf8(script), fromUtf8(pUrl)});
  runEventLoopUntilExit(pid);
  if (waitForExit(pid) != 0) return figures;
  std::ifstream in(report);
  double microseconds = 0;
  in >> figures.requests >> microseconds >> figures.errors >> figures.bytes;
  figures.seconds = microseconds / 1e6;
  figures.ok = static_cast<bool>(in) && figures.seconds > 0;
  return figures;
}

void report(benchmark::State& state, const WrkFigures& pFigures) {
  if (!pFigures.ok) {
    state.SkipWithError("wrk gave no figures (is wrk installed?)");
    return;
  }
  state.counters["requests_per_second"] = pFigures.requests / pFigures.seconds;
  state.counters["MB_per_second"] = pFigures.bytes / pFigures.seconds / 1e6;
  state.counters["errors"] = pFigures.errors;
}

void BM_LiveImageScreenServer(benchmark::State& state) {
  forms::startOffscreen();
  {
    BenchScreenServer bench("vix-bench-live");
    bench.server().vShotJPEG = liveImage();  // mode 3 keeps it as set here
    if (!bench.listening()) {
      state.SkipWithError("the server did not start");
    } else {
      const std::string url =
          "http://127.0.0.1:" + std::to_string(bench.port()) + "/screenserver/screenshot.jpg";
      for (auto _ : state) report(state, runWrk(bench.folder().path(), url));
    }
  }
}
BENCHMARK(BM_LiveImageScreenServer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_LiveImageNginx(benchmark::State& state) {
  const std::string nginx =
      findOnSearchPath("nginx").empty() ? std::string("/usr/sbin/nginx") : findOnSearchPath("nginx");
  if (!std::filesystem::exists(nginx)) {
    state.SkipWithError("nginx is not installed (make bench installs it)");
    return;
  }
  BenchFolder folder("vix-bench-nginx");
  const std::string www = folder.path() + "/www/screenserver";
  std::filesystem::create_directories(www);
  std::filesystem::create_directories(folder.path() + "/logs");
  { std::ofstream(www + "/screenshot.jpg", std::ios::binary) << liveImage(); }
  const uint16_t port = freeLoopbackPort();
  std::ofstream(folder.path() + "/nginx.conf")
      << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
      << "error_log " << folder.path() << "/logs/error.log;\npid " << folder.path() << "/nginx.pid;\n"
      << "events { worker_connections 256; }\n"
      << "http {\n  access_log off;\n  sendfile on;\n  keepalive_requests 100000;\n"
      << "  client_body_temp_path " << folder.path() << "/body;\n  proxy_temp_path " << folder.path()
      << "/proxy;\n"
      << "  fastcgi_temp_path " << folder.path() << "/fastcgi;\n  uwsgi_temp_path " << folder.path()
      << "/uwsgi;\n"
      << "  scgi_temp_path " << folder.path() << "/scgi;\n"
      << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << folder.path() << "/www;\n"
      << "    location / { add_header Cache-Control no-store; }\n  }\n}\n";
  const pid_t pid =
      startProgram(nginx, {u"-p", fromUtf8(folder.path()), u"-c", fromUtf8(folder.path() + "/nginx.conf"),
                           u"-e", fromUtf8(folder.path() + "/logs/error.log")});
  if (!waitFor(std::chrono::seconds(5), [&] { return accepts(port); })) {
    state.SkipWithError("nginx did not start listening");
  } else {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/screenserver/screenshot.jpg";
    for (auto _ : state) report(state, runWrk(folder.path(), url));
  }
  ::kill(pid, SIGTERM);
  waitForExit(pid);
}
BENCHMARK(BM_LiveImageNginx)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
