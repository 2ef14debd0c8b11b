// Windows of any program on the X server, in the terms of the freedesktop window-manager
// conventions (EWMH): the window tree, names and classes, parents, state, opacity, input shape.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/Display.h"

namespace vix::x11 {

// Left, top, right, bottom in root coordinates; right and bottom lie one pixel past the window.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
};

bool windowExists(WindowId window);

// The children of a window from the top of the stacking order down (the reverse of the
// server's bottom-to-top list); empty when the window has none or has gone.
std::vector<WindowId> childrenTopFirst(WindowId window);
// The same with the window's parent in the tree (the root and frames included), in one
// request; nullopt when the window does not exist.
struct TreeLinks {
  WindowId parent = 0;
  std::vector<WindowId> childrenTopFirst;
};
std::optional<TreeLinks> treeLinks(WindowId window);

// The window's text, UTF-8: _NET_WM_NAME, else WM_NAME in its own encoding; "" on failure.
std::string windowName(WindowId window);
// Writes both _NET_WM_NAME and WM_NAME.
bool setWindowName(WindowId window, std::string_view utf8);
// The class part of WM_CLASS, "" when it has none.
std::string windowClass(WindowId window);

// The window's parent, with the root window and a window manager's frame of a managed
// top-level window read as 0.
WindowId parentWindow(WindowId window);
// Moves the window into `parent` (0: the root window), keeping its position in its parent.
bool reparentWindow(WindowId window, WindowId parent);
// True when the window manager lists the window as a managed top-level window.
bool isManaged(WindowId window);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW); without a manager
// the window is raised and given the input focus.
bool activateWindow(WindowId window);

// _NET_WM_STATE: the atoms' names the window carries, and adding or removing one (through
// the window manager for a mapped managed window, directly on the property otherwise).
std::vector<std::string> windowStates(WindowId window);
bool setWindowState(WindowId window, const char* state, bool on);

// _NET_WM_WINDOW_OPACITY as 0..255 (nullopt: the property is absent, fully opaque).
std::optional<int> windowOpacity(WindowId window);
bool setWindowOpacity(WindowId window, std::optional<int> opacity);

// Click-through: an empty input shape (Shape extension). A managed window's frame gets
// the same shape, so clicks on it reach the windows below, not the frame.
bool inputTransparent(WindowId window);
bool setInputTransparent(WindowId window, bool transparent);

// The window rectangle: root position of the window plus its border and the frame
// extents (_NET_FRAME_EXTENTS) a window manager reports for it.
std::optional<Rect> windowRect(WindowId window);

// Sets the root window's background to an image of 0xAARRGGBB pixels (rows top down) and
// announces it as _XROOTPMAP_ID; an empty image removes the background picture.
bool setRootBackground(const std::vector<uint32_t>& pixels, int width, int height);

}  // namespace vix::x11
