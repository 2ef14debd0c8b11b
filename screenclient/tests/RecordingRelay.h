// A TCP relay on 127.0.0.1 between a client and a server of the test, which records the bytes
// the client sent: the tests read the request exactly as it went over the wire. It runs on a
// thread of its own, so the program's event loop and the relay never wait for each other.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace vix::testing {

class RecordingRelay {
 public:
  // Listens on an ephemeral port of 127.0.0.1 and forwards each connection to pTargetPort.
  explicit RecordingRelay(uint16_t pTargetPort) : target_(pTargetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0)
      throw std::runtime_error("relay: cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~RecordingRelay() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  RecordingRelay(const RecordingRelay&) = delete;
  RecordingRelay& operator=(const RecordingRelay&) = delete;

  uint16_t port() const { return port_; }
  // Everything the clients sent so far, connection after connection.
  std::string sent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  int connections() const { return connections_; }

  // The free port the system gives on 127.0.0.1 at this moment.
  static uint16_t freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no free port");
    ::close(s);
    return ntohs(address.sin_port);
  }

  // True once something accepts connections on the port, at most pBound.
  static bool accepting(uint16_t pPort, std::chrono::milliseconds pBound) {
    const auto end = std::chrono::steady_clock::now() + pBound;
    while (std::chrono::steady_clock::now() < end) {
      const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address = loopback(pPort);
      const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(s);
      if (ok) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  static sockaddr_in loopback(uint16_t pPort) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(pPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  void run() {
    while (!stop_) {
      pollfd wait{listener_, POLLIN, 0};
      if (::poll(&wait, 1, 20) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++connections_;
      relay(client);
      ::close(client);
    }
  }

  // One connection at a time, both ways, until both sides are done or the relay stops; a
  // connection quiet for 30 seconds is dropped.
  void relay(int pClient) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(target_);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (server >= 0) ::close(server);
      return;
    }
    bool clientOpen = true, serverOpen = true;
    auto quietSince = std::chrono::steady_clock::now();
    char buffer[65536];
    while (!stop_ && serverOpen && std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(30)) {
      pollfd fds[2] = {{pClient, short(clientOpen ? POLLIN : 0), 0}, {server, POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      quietSince = std::chrono::steady_clock::now();
      if (clientOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::recv(pClient, buffer, sizeof buffer, 0);
        if (n <= 0) {
          clientOpen = false;
          ::shutdown(server, SHUT_WR);
        } else {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.append(buffer, size_t(n));
          }
          sendAll(server, buffer, size_t(n));
        }
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
        if (n <= 0) {
          serverOpen = false;
        } else {
          sendAll(pClient, buffer, size_t(n));
        }
      }
    }
    ::close(server);
  }

  static void sendAll(int pSocket, const char* pBytes, size_t pSize) {
    while (pSize > 0) {
      const ssize_t n = ::send(pSocket, pBytes, pSize, MSG_NOSIGNAL);
      if (n <= 0) return;
      pBytes += n;
      pSize -= size_t(n);
    }
  }

  uint16_t target_;
  uint16_t port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::string sent_;
  std::thread thread_;
};

// The bytes of the file part in a recorded multipart request; empty when there is none.
inline std::string filePartOf(const std::string& pRequest) {
  const std::string head = "Content-Type: application/octet-stream\r\n\r\n";
  const std::string tail = "\r\n--AaB03x--";
  const size_t start = pRequest.find(head);
  if (start == std::string::npos) return {};
  const size_t from = start + head.size();
  const size_t end = pRequest.rfind(tail);
  if (end == std::string::npos || end < from) return {};
  return pRequest.substr(from, end - from);
}

}  // namespace vix::testing
