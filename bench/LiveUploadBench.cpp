// LumScreenServer's live image while clients upload their pictures to "/send" and the disk is
// busy, next to the live image with the disk just as busy and no uploads, in the same run.
// Eight viewers ask for the live image (150 KB) every 20 ms each, each on a kept connection;
// four clients (127.0.0.2 to .5) each send a 300 KB picture every half second, as
// LumScreenClient does (HTTP/1.0, a connection each); a writer keeps the disk of the bench
// folder busy with 8 MB pieces, each flushed. The phases take turns, 4 of each, 1.5 s each.
// Reported: p50, p99 and the longest live-image time of each phase, the uploads answered "OK",
// and those that failed. The goal is the same p99 with uploads as without, within the run's
// noise. The server runs on this thread's event loop, the clients on threads of their own;
// every socket wait is bounded (10 s) and everything stays on 127.0.0.1.
//   make bench BENCH_ARGS=--benchmark_filter=LiveImageUnderUploads
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchScreenServer.h"
#include "platform/forms/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kImageBytes = 150 * 1024;
constexpr size_t kPictureBytes = 300 * 1024;
constexpr int kViewers = 8;
constexpr auto kViewEvery = std::chrono::milliseconds(20);
constexpr int kUploaders = 4;
constexpr auto kUploadEvery = std::chrono::milliseconds(500);
constexpr auto kPhase = std::chrono::milliseconds(1500);
constexpr int kRounds = 4;

std::string randomBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937 random(seed);
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A blocking connection to the port of 127.0.0.1 from `host` (127.0.0.host), its waits bounded.
int connectFrom(uint16_t port, int host) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const timeval bound{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl((127u << 24) | static_cast<uint32_t>(host));
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// One answer with a Content-Length on a kept connection: its body, or nothing when it failed.
std::optional<std::string> readAnswer(int fd, std::string& buffer) {
  char piece[65536];
  size_t head = std::string::npos;
  size_t length = 0;
  for (;;) {
    if (head == std::string::npos && (head = buffer.find("\r\n\r\n")) != std::string::npos) {
      const size_t at = buffer.find("Content-Length: ");
      if (at == std::string::npos || at > head) return std::nullopt;
      length = std::stoul(buffer.substr(at + 16));
    }
    if (head != std::string::npos && buffer.size() >= head + 4 + length) {
      std::string body = buffer.substr(head + 4, length);
      const bool ok = buffer.compare(0, 12, "HTTP/1.1 200") == 0;
      buffer.erase(0, head + 4 + length);
      if (!ok) return std::nullopt;
      return body;
    }
    const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
    if (n <= 0) return std::nullopt;
    buffer.append(piece, static_cast<size_t>(n));
  }
}

// One viewer: a live-image request every kViewEvery on one kept connection until `until`, as
// a browser page does at its refresh interval; each time counts from the moment its request
// was due, so a server that holds its thread makes the requests behind it late as well. A
// failed request counts as 10 s.
std::vector<double> view(uint16_t port, int host, Clock::time_point start, Clock::time_point until) {
  std::vector<double> times;
  const std::string request = "GET /screenserver/screenshot.jpg HTTP/1.1\r\nHost: bench\r\n\r\n";
  int fd = -1;
  std::string buffer;
  for (Clock::time_point due = start; due < until; due += kViewEvery) {
    std::this_thread::sleep_until(due);
    if (fd < 0) {
      fd = connectFrom(port, host);
      buffer.clear();
    }
    const bool ok =
        fd >= 0 && sendAll(fd, request) && readAnswer(fd, buffer).value_or("").size() == kImageBytes;
    times.push_back(ok ? std::chrono::duration<double, std::milli>(Clock::now() - due).count() : 10000.0);
    if (!ok && fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd >= 0) ::close(fd);
  return times;
}

// One client sending a picture every kUploadEvery until `until`, as LumScreenClient sends it.
void upload(uint16_t port, int host, Clock::time_point until, std::atomic<int>& stored,
            std::atomic<int>& failed) {
  const std::string picture = randomBytes(kPictureBytes, static_cast<unsigned>(host));
  const std::string body =
      "--AaB03x\r\nContent-Disposition: form-data; name=\"dat_File\"; filename=\"shot.jpg\"\r\n"
      "Content-Transfer-Encoding: binary\r\nContent-Type: application/octet-stream\r\n\r\n" +
      picture + "\r\n--AaB03x--";
  const std::string request =
      "POST /send HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=AaB03x\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  for (Clock::time_point next = Clock::now(); next < until; next += kUploadEvery) {
    std::this_thread::sleep_until(next);
    const int fd = connectFrom(port, host);
    std::string answer;
    if (fd >= 0 && sendAll(fd, request)) {
      char piece[4096];
      for (ssize_t n; (n = ::recv(fd, piece, sizeof piece, 0)) > 0;)
        answer.append(piece, static_cast<size_t>(n));
    }
    if (fd >= 0) ::close(fd);
    const size_t head = answer.find("\r\n\r\n");
    (head != std::string::npos && answer.substr(head + 4) == "OK" ? stored : failed)++;
  }
}

// Keeps the disk busy: 8 MB pieces, each flushed, over a file of at most 256 MB.
void pressDisk(const std::string& path, const std::atomic<bool>& stop) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string piece = randomBytes(8 << 20, 5);
  off_t at = 0;
  while (!stop) {
    if (::pwrite(fd, piece.data(), piece.size(), at) < 0) break;
    ::fdatasync(fd);
    at = (at + static_cast<off_t>(piece.size())) % (256 << 20);
  }
  ::close(fd);
}

// Runs the server's events on this thread until every client of the phase has ended (each
// ends within 10 s of its last request).
void serve(const std::atomic<int>& running) {
  const Clock::time_point bound = Clock::now() + kPhase + std::chrono::seconds(15);
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (running == 0 || Clock::now() >= bound) loop.quit();
  });
  check.start(5);
  loop.exec();
}

double percentile(std::vector<double> times, double p) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(times.size())));
  return times[std::clamp<size_t>(rank, 1, times.size()) - 1];
}

void BM_LiveImageUnderUploads(benchmark::State& state) {
  vix::forms::startOffscreen();
  BenchScreenServer bench("vix-bench-uploads");
  bench.server().vShotJPEG = randomBytes(kImageBytes, 7);  // mode 3 keeps it as set here
  if (!bench.listening()) {
    state.SkipWithError("the server did not start");
    return;
  }
  const uint16_t port = bench.port();
  std::vector<double> without, with;
  std::atomic<int> stored = 0, failed = 0;
  std::atomic<bool> stop = false;
  std::thread disk(pressDisk, bench.folder().path() + "/busy-disk", std::cref(stop));
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (const bool uploads : {false, true}) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point until = start + kPhase;
        std::atomic<int> running = kViewers + (uploads ? kUploaders : 0);
        std::vector<std::vector<double>> times(kViewers);
        std::vector<std::thread> viewers;
        for (int i = 0; i < kViewers; ++i) {
          // Spread over the interval, as viewers that opened the page at different moments.
          const Clock::time_point first = start + kViewEvery * i / kViewers;
          viewers.emplace_back([&, i, first] {
            times[i] = view(port, 10 + i, first, until);
            --running;
          });
        }
        std::vector<std::thread> uploaders;
        if (uploads) {
          for (int i = 0; i < kUploaders; ++i) {
            uploaders.emplace_back([&, i] {
              upload(port, 2 + i, until, stored, failed);
              --running;
            });
          }
        }
        serve(running);
        for (std::thread& t : viewers) t.join();
        for (std::thread& t : uploaders) t.join();
        for (const std::vector<double>& some : times)
          (uploads ? with : without).insert((uploads ? with : without).end(), some.begin(), some.end());
      }
    }
  }
  stop = true;
  disk.join();
  state.counters["p50_ms_without"] = percentile(without, 50);
  state.counters["p99_ms_without"] = percentile(without, 99);
  state.counters["max_ms_without"] = percentile(without, 100);
  state.counters["p50_ms_uploads"] = percentile(with, 50);
  state.counters["p99_ms_uploads"] = percentile(with, 99);
  state.counters["max_ms_uploads"] = percentile(with, 100);
  state.counters["images_without"] = static_cast<double>(without.size());
  state.counters["images_uploads"] = static_cast<double>(with.size());
  state.counters["uploads_ok"] = stored.load();
  state.counters["uploads_failed"] = failed.load();
}
BENCHMARK(BM_LiveImageUnderUploads)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
