// The pointer on the X server: its position and buttons, warping it, and confining it to a
// rectangle with four XFixes pointer barriers; warps clamp themselves, since barriers let them pass.
#pragma once

#include <optional>

#include "platform/x11/Windows.h"

namespace vix::x11 {

struct PointerState {
  int x = 0;
  int y = 0;
  bool anyButtonDown = false;
};

std::optional<PointerState> pointerState();

// Moves the pointer to root coordinates, clamped into the confining rectangle when one is set.
bool warpPointer(int x, int y);

// Confines the pointer to the rectangle (right and bottom exclusive, as ClipCursor takes it),
// moving it inside when it lies outside. A rectangle that covers the whole screen removes
// the confinement, as does nullopt. The barriers belong to this connection and end with it.
bool confinePointer(std::optional<Rect> rect);
// The rectangle in force, nullopt when the pointer is free.
std::optional<Rect> pointerConfinement();

}  // namespace vix::x11
