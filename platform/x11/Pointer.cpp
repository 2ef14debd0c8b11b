#include "platform/x11/Pointer.h"

#include <algorithm>
#include <vector>

#include "platform/x11/XConnection.h"
// After Xlib, which it needs.
#include <X11/extensions/Xfixes.h>

namespace vix::x11 {

using namespace detail;

namespace {

struct Confinement {
  unsigned long generation = 0;
  std::optional<Rect> rect;
  std::vector<PointerBarrier> barriers;
};

Confinement& confinement() {
  static Confinement c;
  // Barriers of a closed connection have gone with it.
  if (c.generation != detail::generation()) {
    c.generation = detail::generation();
    c.rect.reset();
    c.barriers.clear();
  }
  return c;
}

void removeBarriers(::Display* d, Confinement& c) {
  for (PointerBarrier b : c.barriers) XFixesDestroyPointerBarrier(d, b);
  c.barriers.clear();
  c.rect.reset();
}

bool barriersAvailable(::Display* d) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XFixesQueryExtension(d, &event, &error)) return false;
  XFixesQueryVersion(d, &major, &minor);
  return major >= 5;
}

}  // namespace

std::optional<PointerState> pointerState() {
  ::Display* d = display();
  if (!d) return std::nullopt;
  Window root = 0;
  Window child = 0;
  int rx = 0;
  int ry = 0;
  int wx = 0;
  int wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
  constexpr unsigned int kButtons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
  return PointerState{rx, ry, (mask & kButtons) != 0};
}

bool warpPointer(int x, int y) {
  ::Display* d = display();
  if (!d) return false;
  Confinement& c = confinement();
  if (c.rect) {
    x = std::clamp(x, c.rect->left, std::max(c.rect->left, c.rect->right - 1));
    y = std::clamp(y, c.rect->top, std::max(c.rect->top, c.rect->bottom - 1));
  }
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  XSync(d, False);
  return true;
}

bool confinePointer(std::optional<Rect> rect) {
  ::Display* d = display();
  if (!d) return false;
  Confinement& c = confinement();
  removeBarriers(d, c);
  auto size = screenSize();
  if (!rect || !size) {
    XSync(d, False);
    return true;
  }
  Rect r = *rect;
  // An empty or inverted rectangle still holds the pointer at its corner.
  r.right = std::max(r.right, r.left + 1);
  r.bottom = std::max(r.bottom, r.top + 1);
  if (r.left <= 0 && r.top <= 0 && r.right >= size->width && r.bottom >= size->height) {
    XSync(d, False);
    return true;
  }
  if (!barriersAvailable(d)) return false;
  Window root = DefaultRootWindow(d);
  // Each barrier runs across the whole screen, so the corners leave no gap. Motion towards
  // the inside passes; a barrier at x stops a pointer coming from the right at x and one
  // coming from the left at x - 1, which makes right and bottom exclusive.
  int w = std::max(size->width, r.right) + 1;
  int h = std::max(size->height, r.bottom) + 1;
  int left = std::min(0, r.left) - 1;
  int top = std::min(0, r.top) - 1;
  unsigned long before = errorCount();
  c.barriers.push_back(
      XFixesCreatePointerBarrier(d, root, r.left, top, r.left, h, BarrierPositiveX, 0, nullptr));
  c.barriers.push_back(
      XFixesCreatePointerBarrier(d, root, r.right, top, r.right, h, BarrierNegativeX, 0, nullptr));
  c.barriers.push_back(
      XFixesCreatePointerBarrier(d, root, left, r.top, w, r.top, BarrierPositiveY, 0, nullptr));
  c.barriers.push_back(
      XFixesCreatePointerBarrier(d, root, left, r.bottom, w, r.bottom, BarrierNegativeY, 0, nullptr));
  XSync(d, False);
  if (errorCount() != before) {
    removeBarriers(d, c);
    XSync(d, False);
    return false;
  }
  c.rect = r;
  if (auto p = pointerState()) warpPointer(p->x, p->y);
  return true;
}

std::optional<Rect> pointerConfinement() {
  if (!display()) return std::nullopt;
  return confinement().rect;
}

}  // namespace vix::x11
