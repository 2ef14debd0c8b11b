// For the X11 tests: the foreign window program started as a child with pipes, its window
// ids read back with a bounded wait, and the guard that skips or fails without a server.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/Display.h"

extern char** environ;

namespace vix::x11::test {

// Skips the test when no X server can be opened, except under `make test`
// (VIX_X11_REQUIRED set), where it fails.
#define VIX_REQUIRE_X11()                                                                            \
  do {                                                                                               \
    if (!::vix::x11::available()) {                                                                  \
      if (std::getenv("VIX_X11_REQUIRED")) FAIL() << "no X server although VIX_X11_REQUIRED is set"; \
      GTEST_SKIP() << "no X display could be opened (DISPLAY unset or unreachable); "                \
                      "run the tests through scripts/x11-session";                                   \
    }                                                                                                \
  } while (0)

class HelperProcess {
 public:
  explicit HelperProcess(const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string program = std::string(VIX_BIN_DIR) + "/vix_x11_window_helper";
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~HelperProcess() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (stdout_ >= 0) close(stdout_);
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // The next output line, "" when none comes within the timeout.
  std::string line(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto pos = buffer_.find('\n'); pos != std::string::npos) {
        std::string l = buffer_.substr(0, pos);
        buffer_.erase(0, pos + 1);
        return l;
      }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || stdout_ < 0) return {};
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[256];
      ssize_t n = read(stdout_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Reads up to "ready": the ids of the windows and children in order of creation.
  bool waitReady() {
    for (;;) {
      std::string l = line();
      if (l.empty()) return false;
      if (l == "ready") return true;
      if (l.rfind("window ", 0) == 0) windows.push_back(static_cast<WindowId>(std::stoul(l.substr(7))));
      if (l.rfind("child ", 0) == 0) children.push_back(static_cast<WindowId>(std::stoul(l.substr(6))));
    }
  }

  std::vector<WindowId> windows;
  std::vector<WindowId> children;

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffer_;
};

}  // namespace vix::x11::test
