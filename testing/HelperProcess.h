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
#include "testing/ChildProcess.h"

namespace vix::testing {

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
  explicit HelperProcess(const std::vector<std::string>& args)
      : child_(std::string(VIX_BIN_DIR) + "/vix_x11_window_helper", options(args)) {}

  // The next output line, "" when none comes within the timeout.
  std::string line(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return child_.line(timeout);
  }

  // Reads up to "ready": the ids of the windows and children in order of creation.
  bool waitReady() {
    for (;;) {
      std::string l = line();
      if (l.empty()) return false;
      if (l == "ready") return true;
      if (l.rfind("window ", 0) == 0) windows.push_back(static_cast<x11::WindowId>(std::stoul(l.substr(7))));
      if (l.rfind("child ", 0) == 0) children.push_back(static_cast<x11::WindowId>(std::stoul(l.substr(6))));
    }
  }

  std::vector<x11::WindowId> windows;
  std::vector<x11::WindowId> children;

 private:
  static ChildProcess::Options options(const std::vector<std::string>& pArguments) {
    ChildProcess::Options o;
    o.arguments = pArguments;
    o.input = ChildProcess::Stream::Pipe;
    o.output = ChildProcess::Stream::Pipe;
    return o;
  }
  ChildProcess child_;
};

}  // namespace vix::testing
