// The HTTP server answering a 150 KB live image to N clients at once over loopback, the
// clients driven from the benchmark's own thread between the server's event rounds:
// requests per second over keep-alive connections.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/httpserver/HttpServer.h"

namespace {

constexpr char kRequest[] = "GET /screenserver/screenshot.jpg HTTP/1.1\r\nHost: bench\r\n\r\n";

struct BenchClient {
  int fd = -1;
  std::string head;  // the answer's head as far as it came
  size_t bodyLeft = 0;
  bool inBody = false;
  bool done = true;
};

bool connectTo(BenchClient& client, uint16_t port) {
  client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (client.fd < 0 || ::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return false;
  fcntl(client.fd, F_SETFL, fcntl(client.fd, F_GETFL) | O_NONBLOCK);
  return true;
}

// Takes what has arrived; true while the connection is fine.
bool receive(BenchClient& client, std::vector<char>& buffer) {
  for (;;) {
    const ssize_t n = ::recv(client.fd, buffer.data(), buffer.size(), 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    size_t used = 0;
    if (!client.inBody) {
      const size_t before = client.head.size();
      client.head.append(buffer.data(), static_cast<size_t>(n));
      const size_t end = client.head.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      const size_t length = client.head.find("Content-Length: ");
      if (length == std::string::npos) return false;
      client.bodyLeft = std::stoul(client.head.substr(length + 16));
      client.inBody = true;
      used = end + 4 - before;
    }
    const size_t body = std::min(client.bodyLeft, static_cast<size_t>(n) - used);
    client.bodyLeft -= body;
    if (client.inBody && client.bodyLeft == 0) client.done = true;
  }
}

void BM_HttpServerLiveImageToClients(benchmark::State& state) {
  vix::forms::startOffscreen();
  const int clients = static_cast<int>(state.range(0));
  std::string image(150 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : image) c = static_cast<char>(random());
  vix::httpserver::Server server(
      [&](const vix::httpserver::Request&, vix::httpserver::Answer& answer) { answer.body = image; });
  if (!server.start(0, "127.0.0.1")) {
    state.SkipWithError(server.lastError().c_str());
    return;
  }
  std::vector<BenchClient> pool(static_cast<size_t>(clients));
  for (BenchClient& c : pool) {
    if (!connectTo(c, server.port())) {
      state.SkipWithError("cannot connect to the server");
      return;
    }
  }
  std::vector<char> buffer(256 * 1024);
  std::vector<pollfd> polls;
  for (auto _ : state) {
    for (BenchClient& c : pool) {
      c.head.clear();
      c.inBody = false;
      c.done = false;
      ::send(c.fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int open = clients;
    while (open > 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      polls.clear();
      for (BenchClient& c : pool)
        if (!c.done) polls.push_back({c.fd, POLLIN, 0});
      ::poll(polls.data(), polls.size(), 0);
      open = 0;
      for (BenchClient& c : pool) {
        if (c.done) continue;
        if (!receive(c, buffer)) {
          state.SkipWithError("a connection broke");
          break;
        }
        if (!c.done) ++open;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        state.SkipWithError("the answers did not come within 30 seconds");
        break;
      }
    }
    if (open > 0) break;
  }
  for (BenchClient& c : pool) ::close(c.fd);
  state.counters["requests_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * clients, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * clients *
                          static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_HttpServerLiveImageToClients)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
