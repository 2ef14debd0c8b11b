// The event pump: a hook through which pending events run while a wait loops, the one wait
// helper every module uses (it pumps and sleeps at most 10 ms per round), and descriptors the
// pump watches for the program (a child's pidfd, so an ended child is collected at once).
#pragma once

#include <chrono>
#include <functional>

namespace vix {

using PumpHook = std::function<void()>;

// Installs the hook (Qt's processEvents once a Qt application exists); returns the old one.
PumpHook setPumpHook(PumpHook hook);
// Lets pending events run; does nothing until a hook is installed.
void pumpEvents();

// Pumps and sleeps until `done` returns true or the deadline passes; returns done().
// `done` may be empty: then it simply waits until the deadline.
bool waitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done = {},
               std::chrono::milliseconds round = std::chrono::milliseconds(10));
bool waitFor(std::chrono::milliseconds timeout, const std::function<bool()>& done = {},
             std::chrono::milliseconds round = std::chrono::milliseconds(10));

// Watches `fd` until it turns readable; then `ready` runs once on the program's thread (the
// watch is gone by then; the caller keeps owning the descriptor). Until an event loop takes
// the watches over (setWatchHook), pumpEvents() polls them without waiting.
void watchReadable(int fd, std::function<void()> ready);
// True while `fd` is watched.
bool isWatched(int fd);

// The event loop's side: the hook is called for every watched descriptor, also for those
// watched before it was installed, and calls runWatch(fd) once fd is readable. Returns the
// old hook; an empty hook hands the watches back to pumpEvents().
using WatchHook = std::function<void(int fd)>;
WatchHook setWatchHook(WatchHook hook);
// Runs and removes the watch of `fd`; nothing when fd is not watched (any more).
void runWatch(int fd);

}  // namespace vix
