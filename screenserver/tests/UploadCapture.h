// A raw HTTP listener on 127.0.0.1 for the upload tests: on its own thread it takes one
// request at a time, keeps its bytes exactly as they came (head and body by Content-Length)
// and answers with the bytes it was given. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vix::testing {
using namespace vix::screenserver;

class UploadCapture {
 public:
  // pAnswer: the whole answer, status line included; pLingerMs: waited before answering.
  explicit UploadCapture(std::string pAnswer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK",
                         int pLingerMs = 0)
      : answer_(std::move(pAnswer)), lingerMs_(pLingerMs) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0)
      std::abort();
    socklen_t length = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~UploadCapture() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  UploadCapture(const UploadCapture&) = delete;
  UploadCapture& operator=(const UploadCapture&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& pPath = "/send") const {
    return "http://127.0.0.1:" + std::to_string(port_) + pPath;
  }
  // The requests taken so far, each whole.
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // The request's head (up to its empty line) and body.
  static std::string head(const std::string& pRequest) {
    return pRequest.substr(0, pRequest.find("\r\n\r\n"));
  }
  static std::string body(const std::string& pRequest) {
    const size_t end = pRequest.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : pRequest.substr(end + 4);
  }

 private:
  void run() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request = readRequest(fd);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      if (lingerMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(lingerMs_));
      size_t sent = 0;
      while (sent < answer_.size()) {
        const ssize_t n = ::send(fd, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  // Head and body, bounded at 10 seconds for the whole request.
  std::string readRequest(int pFd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string data;
    size_t wanted = std::string::npos;
    while (std::chrono::steady_clock::now() < deadline && data.size() < wanted) {
      pollfd p{pFd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t n = ::recv(pFd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<size_t>(n));
      const size_t end = data.find("\r\n\r\n");
      if (end != std::string::npos && wanted == std::string::npos) {
        const std::string headPart = data.substr(0, end);
        const size_t at = headPart.find("Content-Length: ");
        const size_t length =
            at == std::string::npos ? 0 : std::strtoul(headPart.c_str() + at + 16, nullptr, 10);
        wanted = end + 4 + length;
      }
    }
    return data;
  }

  std::string answer_;
  int lingerMs_ = 0;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace vix::testing
