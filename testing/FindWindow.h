// The X11 tests' search for a program's window by its name: the real X server's windows, or
// Xwayland's, below a window and through the frames a window manager puts around them.
#pragma once

#include <string>

#include "platform/x11/Windows.h"

namespace vix::testing {

// The first window named pName below pBelow, at most pDepth levels down; 0 when there is none.
inline x11::WindowId findWindow(x11::WindowId pBelow, const std::string& pName, int pDepth = 3) {
  for (x11::WindowId child : x11::childrenTopFirst(pBelow)) {
    if (x11::windowName(child) == pName) return child;
    if (pDepth > 1)
      if (x11::WindowId found = findWindow(child, pName, pDepth - 1)) return found;
  }
  return 0;
}

}  // namespace vix::testing
