#include "platform/runtime/Pump.h"

#include <algorithm>
#include <thread>

namespace vix {

namespace {
PumpHook& hookSlot() {
  static PumpHook hook;
  return hook;
}
}  // namespace

PumpHook setPumpHook(PumpHook hook) {
  PumpHook old = std::move(hookSlot());
  hookSlot() = std::move(hook);
  return old;
}

void pumpEvents() {
  // A copy, so a handler that replaces the hook does not destroy the running one.
  if (PumpHook hook = hookSlot()) hook();
}

bool waitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done,
               std::chrono::milliseconds round) {
  round = std::clamp(round, std::chrono::milliseconds(1), std::chrono::milliseconds(10));
  for (;;) {
    pumpEvents();
    if (done && done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return done ? done() : true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(round, deadline - now));
  }
}

bool waitFor(std::chrono::milliseconds timeout, const std::function<bool()>& done,
             std::chrono::milliseconds round) {
  if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
  return waitUntil(std::chrono::steady_clock::now() + timeout, done, round);
}

}  // namespace vix
