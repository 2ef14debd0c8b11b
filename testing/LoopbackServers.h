// Loopback servers for tests and benchmarks: a python script of testing/ (or any script given
// by its full path) run with the system's python on 127.0.0.1, its port read with a bounded
// wait, ended when this object closes the script's standard input; a bounded, quiet run of a
// helper program (openssl); and a listener that never answers.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"

namespace vix::testing {

class LoopbackServer {
 public:
  // `script` is a file name in testing/ or a full path, `args` its arguments.
  LoopbackServer(const std::string& script, const std::vector<std::string>& args) {
    const std::string path =
        script.front() == '/' ? script : std::string(VIX_SOURCE_DIR) + "/testing/" + script;
    ChildProcess::Options options;
    options.arguments.push_back(path);
    options.arguments.insert(options.arguments.end(), args.begin(), args.end());
    options.input = ChildProcess::Stream::Pipe;
    options.output = ChildProcess::Stream::Pipe;
    child_.emplace("/usr/bin/python3", options);
    const std::string line = child_->line(std::chrono::seconds(20));
    port_ = line.rfind("PORT ", 0) == 0 ? std::stoi(line.substr(5)) : -1;
    if (port_ <= 0) {
      stop();
      throw std::runtime_error(script + " did not report its port");
    }
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() { stop(); }

  int port() const { return port_; }
  std::string url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Closing its input ends the script; a script that does not end in time is stopped.
  void stop() {
    if (!child_) return;
    child_->closeInput();
    if (!child_->reap(std::chrono::seconds(3))) child_->stop(std::chrono::seconds(1));
    child_.reset();
  }

  std::optional<ChildProcess> child_;
  int port_ = -1;
};

// Runs a program (full path first) with its output thrown away, stopped after 20 seconds;
// true when it exited with 0.
inline bool runQuietly(std::vector<std::string> words) {
  ChildProcess::Options options;
  options.arguments.assign(words.begin() + 1, words.end());
  options.output = ChildProcess::Stream::Null;
  options.errors = ChildProcess::Stream::Null;
  try {
    ChildProcess child(words.front(), options);
    if (!child.reap(std::chrono::seconds(20))) {
      child.stop(std::chrono::seconds(1));
      return false;
    }
    return child.exitCode() == 0;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// A listener that accepts connections (the kernel completes them) and never answers.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 8) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace vix::testing
