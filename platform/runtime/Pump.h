// The event pump: a hook through which pending events run while a wait loops, and the
// one wait helper every module uses (it pumps and sleeps at most 10 ms per round).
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

}  // namespace vix
