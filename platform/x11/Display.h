// The X11 services' own connection to the X server: opened on first use from DISPLAY, with
// an error handler installed before anything else, so a vanished window is a failed call.
#pragma once

#include <cstdint>
#include <optional>

namespace vix::x11 {

// An X window id; ids fit 29 bits, so they travel as the suite's 32-bit handles.
using WindowId = uint32_t;

struct Size {
  int width = 0;
  int height = 0;
};

// True when a connection is open or can be opened now. Without a server (no DISPLAY, a
// Wayland session without Xwayland, a server that has gone) every service of this module
// answers its failure value.
bool available();

// Closes the connection (barriers and other resources of it go with it); the next use
// opens one again from DISPLAY. For orderly ends and for tests that change DISPLAY.
void disconnect();

// The root window of the default screen, 0 without a server.
WindowId rootWindow();

// The size of the default screen in pixels.
std::optional<Size> screenSize();

// Sends everything queued and waits until the server has handled it.
void sync();

}  // namespace vix::x11
