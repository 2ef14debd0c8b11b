// The monitors the X server reports through RandR 1.5 (its monitor list, which
// `xrandr --setmonitor` also changes), read on a short connection of their own.
//
// A server without RandR monitors gives its whole screen as the one monitor; no server
// gives an empty list. The primary flag is the server's own: when it names none, every
// monitor comes back without it and the caller decides.
#pragma once

#include <string>
#include <vector>

namespace vix::x11 {

struct Monitor {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool primary = false;
};

std::vector<Monitor> monitors();

// True when the X server is Xwayland, a guest of a Wayland compositor that owns the screen:
// it offers the XWAYLAND extension (from Xwayland 23.1) or names its RandR outputs
// "XWAYLAND<n>" (every version). False without a server.
bool isXwayland();

}  // namespace vix::x11
