/*
 * Keeps process-wide hooks and per-descriptor callbacks that let blocking waits keep the program
 * responsive. pumpEvents runs the installed pump hook. When no watch hook hands descriptors to an
 * event loop, it also polls the watched descriptors itself and runs the ready ones through
 * runWatch. Each watch fires once and is removed before its callback runs. waitUntil and waitFor
 * call pumpEvents in a loop with short sleeps until a condition holds or the deadline passes.
 */
#include "platform/runtime/Pump.h"

#include <poll.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

namespace vix {

namespace {
PumpHook& hookSlot() {
  static PumpHook hook;
  return hook;
}

std::map<int, std::function<void()>>& watches() {
  static std::map<int, std::function<void()>> watched;
  return watched;
}

WatchHook& watchHookSlot() {
  static WatchHook hook;
  return hook;
}

// Without an event loop that watches them: poll each watched descriptor once, without waiting.
void pollWatches() {
  if (watchHookSlot() || watches().empty()) return;
  std::vector<pollfd> fds;
  for (const auto& [fd, ready] : watches()) fds.push_back({fd, POLLIN, 0});
  // A zero timeout only samples readiness; nothing runs on error or when no descriptor is ready.
  if (::poll(fds.data(), fds.size(), 0) <= 0) return;
  for (const pollfd& p : fds) {
    if (p.revents != 0) runWatch(p.fd);
  }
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
  pollWatches();
}

void watchReadable(int fd, std::function<void()> ready) {
  if (fd < 0 || !ready) return;
  // A second watch on the same descriptor replaces the earlier callback, and the watch hook is
  // told of each registration.
  watches()[fd] = std::move(ready);
  if (WatchHook hook = watchHookSlot()) hook(fd);
}

bool isWatched(int fd) {
  return watches().count(fd) != 0;
}

WatchHook setWatchHook(WatchHook hook) {
  WatchHook old = std::move(watchHookSlot());
  watchHookSlot() = std::move(hook);
  if (WatchHook current = watchHookSlot()) {
    std::vector<int> fds;
    // Collected first because the hook may add or run watches while it is being called.
    for (const auto& [fd, ready] : watches()) fds.push_back(fd);
    for (int fd : fds) current(fd);
  }
  return old;
}

void runWatch(int fd) {
  const auto it = watches().find(fd);
  if (it == watches().end()) return;
  // Taken out first: the handler may watch again, even the same descriptor.
  std::function<void()> ready = std::move(it->second);
  watches().erase(it);
  ready();
}

bool waitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done,
               std::chrono::milliseconds round) {
  // A round of 50 ms becomes 10 ms and 0 becomes 1 ms, so the condition is checked at least every
  // 10 ms.
  round = std::clamp(round, std::chrono::milliseconds(1), std::chrono::milliseconds(10));
  for (;;) {
    pumpEvents();
    if (done && done()) return true;
    const auto now = std::chrono::steady_clock::now();
    // With no condition, reaching the deadline counts as success.
    if (now >= deadline) return done ? done() : true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(round, deadline - now));
  }
}

bool waitFor(std::chrono::milliseconds timeout, const std::function<bool()>& done,
             std::chrono::milliseconds round) {
  // A negative timeout still pumps once and checks the condition once before returning.
  if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
  return waitUntil(std::chrono::steady_clock::now() + timeout, done, round);
}

}  // namespace vix
