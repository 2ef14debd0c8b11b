// LumScreenServer's live image while slow clients try to hold every connection of its web
// server: 1000 connections that each send half a request line and then nothing, 500 from
// 127.0.0.1 and 500 spread over 127.0.0.2 to 127.0.0.250, each one opened again as soon as the
// server closes it. Meanwhile a normal client asks for the live image 100 times, one request
// after the other (connect, request, the whole answer): from 127.0.0.1, among the 500 slow
// clients of that address, and from 127.0.0.254, an address of its own. Reported: the 50th and
// 99th percentile and the longest of the 100 times, the requests that failed or were not
// answered 200 (each counted as 10 s, the bound of one request), and how often per second the
// slow clients had to connect again. The target is a p99 of at most 1 s. Everything runs on
// this one thread, the clients and the server's event loop taking turns; every wait is bounded.
//   make bench BENCH_ARGS=--benchmark_filter=SlowClients
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchScreenServer.h"
#include "platform/forms/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kHalfRequest[] = "GET /screenserver/scr";
constexpr char kRequest[] =
    "GET /screenserver/screenshot.jpg HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";

// A non-blocking connection to 127.0.0.1:port from `from`; -1 when none could be started.
int startConnect(uint16_t port, in_addr from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int one = 1;
  // The port is chosen at connect time, so many addresses share the ephemeral range.
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr = from;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool connectDone(int fd) {
  int error = -1;
  socklen_t length = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// The slow clients: each holds one connection with half a request line sent, and opens it
// again whenever the server closes it.
class SlowClients {
 public:
  SlowClients(uint16_t port, int fromLoopback, int spread) : port_(port) {
    for (int i = 0; i < fromLoopback + spread; ++i) {
      Slot slot;
      const int host = i < fromLoopback ? 1 : 2 + (i - fromLoopback) % 249;
      slot.from.s_addr = htonl((127u << 24) | static_cast<uint32_t>(host));
      slots_.push_back(slot);
    }
  }
  SlowClients(const SlowClients&) = delete;
  SlowClients& operator=(const SlowClients&) = delete;
  ~SlowClients() {
    for (Slot& s : slots_)
      if (s.fd >= 0) ::close(s.fd);
  }

  // One round: connections that came up send their half line, those the server closed are
  // opened again.
  void tend() {
    polls_.clear();
    for (Slot& s : slots_) {
      if (s.fd < 0) open(s);
      if (s.fd >= 0) polls_.push_back({s.fd, static_cast<short>(s.holding ? POLLIN : POLLOUT), 0});
    }
    ::poll(polls_.data(), polls_.size(), 0);
    size_t p = 0;
    for (Slot& s : slots_) {
      if (s.fd < 0) continue;
      const short events = polls_[p++].revents;
      if (!events) continue;
      if (!s.holding) {
        if (connectDone(s.fd) && ::send(s.fd, kHalfRequest, sizeof kHalfRequest - 1, MSG_NOSIGNAL) > 0) {
          s.holding = true;
        } else {
          drop(s);
        }
        continue;
      }
      char scratch[4096];
      const ssize_t n = ::recv(s.fd, scratch, sizeof scratch, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) drop(s);
    }
  }

  int64_t reconnects() const { return reconnects_; }
  size_t holding() const {
    return static_cast<size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.holding; }));
  }

 private:
  struct Slot {
    in_addr from{};
    int fd = -1;
    bool holding = false;
  };
  void open(Slot& s) {
    s.fd = startConnect(port_, s.from);
    s.holding = false;
    if (s.fd >= 0) ++reconnects_;
  }
  static void drop(Slot& s) {
    ::close(s.fd);
    s.fd = -1;
    s.holding = false;
  }

  uint16_t port_;
  std::vector<Slot> slots_;
  std::vector<pollfd> polls_;
  int64_t reconnects_ = 0;
};

void round(SlowClients& slow) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  slow.tend();
}

// One live-image request of a normal client from `from` while the slow ones go on; its time,
// or a negative value when it failed or was not answered 200 with the whole image. In every
// round the client acts on what it has before the server and the slow clients take their
// turn, as a client on a machine of its own would: it sends its request as soon as its
// connection is up.
double timedRequest(uint16_t port, in_addr from, size_t imageSize, SlowClients& slow) {
  const Clock::time_point start = Clock::now();
  const int fd = startConnect(port, from);
  if (fd < 0) return -1;
  bool sent = false;
  std::string answer;
  const Clock::time_point deadline = start + std::chrono::seconds(10);
  bool ended = false;
  while (Clock::now() < deadline && !ended) {
    pollfd p{fd, static_cast<short>(sent ? POLLIN : POLLOUT), 0};
    if (::poll(&p, 1, 0) > 0) {
      if (!sent) {
        if (!connectDone(fd) ||
            ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) != sizeof kRequest - 1)
          break;
        sent = true;
      } else {
        char buffer[65536];
        for (;;) {
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n > 0) {
            answer.append(buffer, static_cast<size_t>(n));
            continue;
          }
          if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) ended = true;
          break;
        }
      }
    }
    if (!ended) round(slow);
  }
  ::close(fd);
  fprintf(stderr, "sent=%d ended=%d size=%zu head=%.60s\n", sent, ended, answer.size(), answer.c_str());
  const size_t head = answer.find("\r\n\r\n");
  const bool whole = ended && answer.compare(0, 12, "HTTP/1.1 200") == 0 && head != std::string::npos &&
                     answer.size() - head - 4 == imageSize;
  return whole ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1;
}

void BM_LiveImageUnderSlowClients(benchmark::State& state) {
  vix::forms::startOffscreen();
  // Room for the slow clients' descriptors and the server's.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  BenchScreenServer bench("vix-bench-slow");
  std::string image(150 * 1024, '\0');
  std::mt19937 random(11);
  for (char& c : image) c = static_cast<char>(random());
  bench.server().vShotJPEG = image;  // mode 3 keeps it as set here
  if (!bench.listening()) {
    state.SkipWithError("the server did not start");
    return;
  }
  SlowClients slow(bench.port(), 500, 500);
  // The slow clients fill the table before the first measured request.
  const Clock::time_point warm = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < warm) round(slow);

  // The normal client's own address: 127.0.0.1 shares it with 500 of the slow clients.
  in_addr from{};
  from.s_addr = htonl((127u << 24) | static_cast<uint32_t>(state.range(0)));
  std::vector<double> times;
  int failed = 0;
  int64_t reconnectsBefore = slow.reconnects();
  const Clock::time_point begun = Clock::now();
  for (auto _ : state) {
    times.clear();
    failed = 0;
    for (int i = 0; i < 100; ++i) {
      const double ms = timedRequest(bench.port(), from, image.size(), slow);
      if (ms < 0) ++failed;
      times.push_back(ms < 0 ? 10000.0 : ms);  // a failure counts as the whole bound
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  std::sort(times.begin(), times.end());
  const auto percentile = [&times](double p) {
    const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(times.size())));
    return times[std::clamp<size_t>(rank, 1, times.size()) - 1];
  };
  state.counters["p50_ms"] = percentile(50);
  state.counters["p99_ms"] = percentile(99);
  state.counters["max_ms"] = times.back();
  state.counters["failed"] = failed;
  state.counters["slow_reconnects_per_s"] =
      static_cast<double>(slow.reconnects() - reconnectsBefore) / seconds;
  state.counters["slow_holding"] = static_cast<double>(slow.holding());
  state.counters["server_connections"] = static_cast<double>(bench.server().vServer->connectionCount());
}
BENCHMARK(BM_LiveImageUnderSlowClients)
    ->ArgName("normal_from_127_0_0")
    ->Arg(1)
    ->Arg(254)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
