// A test client on a raw non-blocking socket to 127.0.0.1: sends bytes and reads answers
// while the server's events run on the same thread, every wait bounded.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Pump.h"

namespace vix::testing {

using namespace std::chrono_literals;

// The process's one Qt application (kept until the end) and the pump that runs its events.
inline void ensureQtApplication() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "vix_httpserver_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }
  setPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

// Lets events run until `done` holds or the bound passes; returns done().
template <typename Done>
bool pumpUntil(Done done, std::chrono::milliseconds bound = 5s) {
  return waitFor(bound, done, std::chrono::milliseconds(1));
}

struct Reply {
  int status = 0;
  std::string head;  // status line and header lines
  std::string body;
  // The value of the first header line of that name, empty when there is none.
  std::string header(std::string_view name) const {
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
      const size_t end = head.find("\r\n", at + 2);
      const std::string line = head.substr(at + 2, end - at - 2);
      const size_t colon = line.find(':');
      if (colon == name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) {
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        return line.substr(v);
      }
      at = end;
    }
    return {};
  }
};

class RawClient {
 public:
  // `from`: the loopback address the connection comes from (127.0.0.1 when not given).
  explicit RawClient(uint16_t port, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0) return;
    if (from) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      if (inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
          ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
        return;
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      connected_ = true;
    } else if (errno == EINPROGRESS) {
      pumpUntil([&] {
        pollfd p{fd_, POLLOUT, 0};
        return ::poll(&p, 1, 0) > 0;
      });
      int error = -1;
      socklen_t length = sizeof error;
      connected_ = getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool connected() const { return connected_; }

  // Sends every byte, letting events run while the socket's buffer is full; false when the
  // connection broke or the bound passed.
  bool send(std::string_view data, std::chrono::milliseconds bound = 10s) {
    bool failed = false;
    pumpUntil(
        [&] {
          while (!data.empty()) {
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n > 0) {
              data.remove_prefix(static_cast<size_t>(n));
            } else {
              failed = !(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
              return failed;
            }
          }
          return true;
        },
        bound);
    return !failed && data.empty();
  }

  // The next whole answer (an interim "100 Continue" counts as one); none when the
  // connection ended first or the bound passed. `headOnly`: an answer to HEAD has no body.
  std::optional<Reply> reply(std::chrono::milliseconds bound = 10s, bool headOnly = false) {
    std::optional<Reply> result;
    pumpUntil(
        [&] {
          result = take(headOnly);
          if (result) return true;
          return !readSome();
        },
        bound);
    if (!result) result = take(headOnly);
    return result;
  }

  // True once the server has closed the connection (end of stream or reset) within the bound;
  // what arrives before is kept in received().
  bool closedByServer(std::chrono::milliseconds bound = 10s) {
    return pumpUntil([&] { return !readSome(); }, bound) && ended_;
  }

  // Reads what is there now; false once the stream has ended.
  bool readSome() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        received_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        ended_ = true;
        return false;
      }
      return true;
    }
  }

  const std::string& received() const { return received_; }
  int fd() const { return fd_; }

 private:
  std::optional<Reply> take(bool headOnly) {
    const size_t end = received_.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    Reply r;
    r.head = received_.substr(0, end);
    if (r.head.size() < 12 || r.head.compare(0, 5, "HTTP/") != 0) return std::nullopt;
    r.status = std::stoi(r.head.substr(9, 3));
    const std::string length = r.header("Content-Length");
    const size_t size = headOnly || length.empty() ? 0 : std::stoul(length);
    if (received_.size() < end + 4 + size) return std::nullopt;
    r.body = received_.substr(end + 4, size);
    received_.erase(0, end + 4 + size);
    return r;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
  std::string received_;
};

}  // namespace vix::testing
