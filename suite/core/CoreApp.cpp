/*
 * Defines the app and clock parts of the core object, each a function-local static built on first
 * use. Shutdown steps sit in a named list in registration order and are run backwards, once.
 */
#include "suite/core/CoreApp.h"

#include <chrono>

#include "platform/winpath/ProcessStart.h"
#include "platform/x11/Display.h"

namespace vix {

CoreApp& Core::app() {
  static CoreApp part;
  return part;
}

CoreTime& Core::time() {
  static CoreTime part;
  return part;
}

void CoreApp::onShutdown(const std::string& pName, std::function<void()> pStep) {
  for (auto& step : steps_) {
    if (step.first == pName) {
      step.second = std::move(pStep);
      return;
    }
  }
  steps_.emplace_back(pName, std::move(pStep));
}

void CoreApp::shutdown() {
  if (done_) return;
  done_ = true;
  // The steps are moved out before running, so a step that registers another during shutdown does
  // not change the list being walked.
  auto steps = std::move(steps_);
  steps_.clear();
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!it->second) continue;
    try {
      it->second();
    } catch (...) {
      // The program is ending, from its error paths too: whatever one step throws must not keep
      // the others from running.
    }
  }
  reapReleasedChildren();
  x11::disconnect();
}

double CoreTime::seconds() {
  if (source_) return source_();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

CoreTime::Source CoreTime::setSource(Source pSource) {
  // After the swap pSource holds the previous clock, so a test can restore it with a second call.
  std::swap(source_, pSource);
  return pSource;
}

}  // namespace vix
