// Which way into the screen a program takes, chosen once at its start: the desktop portal in
// a Wayland session and on Xwayland (where the X server sees only its own windows), the X
// server's copy everywhere else. VIX_CAPTURE forces one way: "x11", "portal" (the screen
// cast, else the screenshot portal) or "screenshot" (the screenshot portal only).
#pragma once

#include <memory>
#include <string>

#include "platform/capture/ScreenSource.h"

namespace vix::capture {

struct WayFacts {
  std::string forced;          // VIX_CAPTURE
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string sessionType;     // XDG_SESSION_TYPE
  bool xwayland = false;       // the X server is Xwayland
};

// The way the facts call for; an unknown forced word counts as none.
Way chooseWay(const WayFacts& pFacts);

// The facts of this process: its environment and its X server.
WayFacts currentFacts();

// The source of the way this process takes; where the portal offers no screen cast, its
// screenshot stands in.
std::unique_ptr<ScreenSource> openScreenSource(TokenStore pTokens = {});

}  // namespace vix::capture
