// The application part of the core object, app() (the orderly end of the program), and its
// clock, time().
//
// shutdown runs the steps other libraries registered (in the reverse order of registration,
// each once, a failing step not keeping the others from running), then lets go of what the
// core holds on the system: the X server connection and the started programs nobody waits
// for. A second shutdown runs nothing again. The programs call it right before they end.
//
// seconds is the steady clock in seconds since an arbitrary origin (the machine's start), the
// same scale in every process, never going back when the wall clock is set; the on-screen
// display engine keeps its activity times on it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "suite/core/Core.h"

namespace vix {

class CoreApp {
 public:
  // A step of the shutdown, under a name so that registering the same name again replaces
  // the step instead of adding a second one.
  void onShutdown(const std::string& pName, std::function<void()> pStep);
  void shutdown();
  bool shutdownDone() const { return done_; }

 private:
  std::vector<std::pair<std::string, std::function<void()>>> steps_;
  bool done_ = false;
};

class CoreTime {
 public:
  double seconds();

  // For tests: a clock of the test's own in place of the steady clock; an empty function
  // puts the steady clock back. Returns the clock that was in use.
  using Source = std::function<double()>;
  Source setSource(Source pSource);

 private:
  Source source_;
};

}  // namespace vix
