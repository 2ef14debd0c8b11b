/*
 * Reads and changes the windows of any client on the X server through the module's shared
 * connection, using EWMH and ICCCM properties. Most entry points fetch display() and return a
 * failure value (false, 0, "", empty or nullopt) when there is no connection or the window id is
 * 0. Most setters note errorCount(), flush their one-way requests with XSync, and report success
 * only when no error was counted in between. When a window manager lists clients, state and
 * activation go to it as client messages to the root; otherwise the code writes the property
 * itself or raises and focuses the window. Only setRootBackground opens a second connection, and
 * it keeps that connection's resources on the server.
 */
#include "platform/x11/Windows.h"

#include <algorithm>
#include <cstring>

#include "platform/x11/XConnection.h"
// After Xlib, which it needs.
#include <X11/extensions/shape.h>

namespace vix::x11 {

using namespace detail;

namespace {

// Each byte maps to one code point. Bytes below 0x80 are copied, and higher bytes become two
// bytes. For example, 0xFC (ü) becomes 0xC0|(0xFC>>6) = 0xC3 followed by 0x80|(0xFC&0x3F) = 0xBC.
std::string latin1ToUtf8(const unsigned char* bytes, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    unsigned char c = bytes[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Latin-1 bytes of a UTF-8 text, or nullopt when it holds a character beyond U+00FF.
std::optional<std::string> utf8ToLatin1(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The event and error bases are required out-parameters and are not used further.
bool shapeAvailable(::Display* d) {
  int event = 0;
  int error = 0;
  return XShapeQueryExtension(d, &event, &error);
}

// The window manager's frame of a managed window: its ancestor just below the root.
Window frameOf(::Display* d, Window window) {
  Window root = DefaultRootWindow(d);
  Window current = window;
  // Walks up at most 16 levels. When the window is itself a child of the root (no frame around
  // it), the result is 0 rather than the window itself.
  for (int depth = 0; depth < 16; ++depth) {
    Window r = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, current, &r, &parent, &children, &count)) return 0;
    // XQueryTree allocates the child list even though only the parent is needed here.
    if (children) XFree(children);
    if (parent == root || parent == 0) return current == window ? 0 : current;
    current = parent;
  }
  return 0;
}

// The managed top-level window that holds `window` (itself included), 0 when none does.
Window managedAncestor(::Display* d, Window window) {
  std::vector<Window> clients = clientList();
  Window root = DefaultRootWindow(d);
  Window current = window;
  // Checks the window and then each ancestor against the client list, stopping at the root, at a
  // failed query or after 64 levels. A child window therefore resolves to the top-level window the
  // manager knows.
  for (int depth = 0; depth < 64 && current && current != root; ++depth) {
    if (std::find(clients.begin(), clients.end(), current) != clients.end()) return current;
    Window r = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, current, &r, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    current = parent;
  }
  return 0;
}

bool isMapped(::Display* d, Window window) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, window, &a) && a.map_state != IsUnmapped;
}

}  // namespace

bool windowExists(WindowId window) {
  ::Display* d = display();
  if (!d || !window) return false;
  XWindowAttributes a{};
  return XGetWindowAttributes(d, window, &a) != 0;
}

// Returns nullopt only when the query fails, so a window with no children still yields links with
// an empty list.
std::optional<TreeLinks> treeLinks(WindowId window) {
  ::Display* d = display();
  if (!d || !window) return std::nullopt;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, window, &root, &parent, &children, &count)) return std::nullopt;
  TreeLinks links;
  links.parent = static_cast<WindowId>(parent);
  links.childrenTopFirst.reserve(count);
  // The server lists children bottom to top, so they are copied in reverse. With three children
  // [a, b, c], the list becomes c, b, a.
  for (unsigned int i = count; i > 0; --i)
    links.childrenTopFirst.push_back(static_cast<WindowId>(children[i - 1]));
  if (children) XFree(children);
  return links;
}

std::vector<WindowId> childrenTopFirst(WindowId window) {
  auto links = treeLinks(window);
  return links ? std::move(links->childrenTopFirst) : std::vector<WindowId>{};
}

std::string windowName(WindowId window) {
  ::Display* d = display();
  if (!d || !window) return {};
  // _NET_WM_NAME is asked for as UTF8_STRING. Only an 8-bit result is taken as the name, and
  // anything else falls back to WM_NAME.
  if (auto p = readProperty(window, atom("_NET_WM_NAME"), atom("UTF8_STRING")); p && p->format == 8) {
    return std::string(p->bytes.begin(), p->bytes.end());
  }
  auto p = readProperty(window, XA_WM_NAME);
  if (!p || p->format != 8) return {};
  if (p->type == XA_STRING) return latin1ToUtf8(p->bytes.data(), p->bytes.size());
  if (p->type == atom("UTF8_STRING")) return std::string(p->bytes.begin(), p->bytes.end());
  // Compound text and other encodings through Xlib's converters.
  XTextProperty text{};
  text.value = p->bytes.data();
  text.encoding = p->type;
  text.format = 8;
  text.nitems = p->bytes.size();
  char** list = nullptr;
  int count = 0;
  std::string result;
  // Xlib's converter returns a negative status on failure. Only the first string of the list is
  // kept.
  if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= Success && list) {
    if (count > 0 && list[0]) result = list[0];
    XFreeStringList(list);
  }
  return result;
}

bool setWindowName(WindowId window, std::string_view utf8) {
  ::Display* d = display();
  if (!d || !window) return false;
  // The error count is taken before the requests, so any error the following XSync brings in shows
  // as a change.
  unsigned long before = errorCount();
  Atom utf8Type = atom("UTF8_STRING");
  XChangeProperty(d, window, atom("_NET_WM_NAME"), utf8Type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  // WM_NAME as plain Latin-1 where it can be, so every client reads it; else as UTF-8.
  if (auto latin1 = utf8ToLatin1(utf8)) {
    XChangeProperty(d, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1->data()), static_cast<int>(latin1->size()));
  } else {
    XChangeProperty(d, window, XA_WM_NAME, utf8Type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  }
  XSync(d, False);
  return errorCount() == before;
}

std::string windowClass(WindowId window) {
  ::Display* d = display();
  if (!d || !window) return {};
  XClassHint hint{};
  // XGetClassHint allocates both strings, so both are freed even though only the class is
  // returned.
  if (!XGetClassHint(d, window, &hint)) return {};
  std::string result = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return result;
}

bool isManaged(WindowId window) {
  if (!display() || !window) return false;
  // Membership in _NET_CLIENT_LIST is the only test here, so without a manager that keeps the
  // list, no window counts as managed.
  std::vector<Window> clients = clientList();
  return std::find(clients.begin(), clients.end(), static_cast<Window>(window)) != clients.end();
}

WindowId parentWindow(WindowId window) {
  ::Display* d = display();
  if (!d || !window) return 0;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  // A window the manager handles (it carries WM_STATE, or the manager lists it) sits in
  // the manager's frame, which is no parent of the program's.
  if (parent == root || isManaged(window)) return 0;
  // The first WM_STATE value is the ICCCM state. Nonzero (normal or iconic) means the manager has
  // taken the window, even if it has not yet listed it.
  if (auto state = readProperty(window, atom("WM_STATE"));
      state && !state->values.empty() && state->values[0] != 0) {
    return 0;
  }
  return static_cast<WindowId>(parent);
}

bool reparentWindow(WindowId window, WindowId parent) {
  ::Display* d = display();
  if (!d || !window) return false;
  XWindowAttributes a{};
  // The current x and y are relative to the old parent and are reused unchanged as the offset
  // inside the new one.
  if (!XGetWindowAttributes(d, window, &a)) return false;
  unsigned long before = errorCount();
  XReparentWindow(d, window, parent ? parent : DefaultRootWindow(d), a.x, a.y);
  XSync(d, False);
  return errorCount() == before;
}

bool activateWindow(WindowId window) {
  ::Display* d = display();
  if (!d || !window || !windowExists(window)) return false;
  // A non-empty client list is taken as the sign that a manager is running.
  if (!clientList().empty()) {
    Window target = managedAncestor(d, window);
    // A window with no managed ancestor cannot be activated through the manager, so this fails
    // instead of falling back to raising it.
    if (!target) return false;
    // Source 2 (a pager): the user asked for it, so no focus-stealing rule applies.
    sendRootMessage(target, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
    return true;
  }
  unsigned long before = errorCount();
  XRaiseWindow(d, window);
  // Focusing an unmapped window is a BadMatch error in X, so focus is only set when the window is
  // mapped. The raise alone still counts as success.
  if (isMapped(d, window)) XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XSync(d, False);
  return errorCount() == before;
}

std::vector<std::string> windowStates(WindowId window) {
  ::Display* d = display();
  if (!d || !window) return {};
  std::vector<std::string> names;
  // Atoms whose names cannot be fetched are skipped, so the result can be shorter than the
  // property.
  for (Atom a : readAtoms(window, "_NET_WM_STATE")) {
    if (char* name = XGetAtomName(d, a)) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

bool setWindowState(WindowId window, const char* state, bool on) {
  ::Display* d = display();
  if (!d || !window || !windowExists(window)) return false;
  Atom stateAtom = atom(state);
  // Both conditions are needed. A managed but unmapped window falls through to the property path,
  // which the manager reads on mapping.
  if (isManaged(window) && isMapped(d, window)) {
    // Source 1: an ordinary application.
    sendRootMessage(window, "_NET_WM_STATE", on ? 1 : 0, static_cast<long>(stateAtom), 0, 1);
    return true;
  }
  // A window the manager does not (yet) handle carries the state as its property, which
  // the manager reads when the window is mapped.
  std::vector<Atom> atoms = readAtoms(window, "_NET_WM_STATE");
  // Removing before appending keeps the atom from being listed twice when it is set again.
  atoms.erase(std::remove(atoms.begin(), atoms.end(), stateAtom), atoms.end());
  if (on) atoms.push_back(stateAtom);
  // Xlib takes format-32 data as an array of long, whatever the width of Atom.
  std::vector<long> values(atoms.begin(), atoms.end());
  unsigned long before = errorCount();
  XChangeProperty(d, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
  XSync(d, False);
  return errorCount() == before;
}

std::optional<int> windowOpacity(WindowId window) {
  std::vector<long> v = readCardinals(window, "_NET_WM_WINDOW_OPACITY");
  if (v.empty()) return std::nullopt;
  // 0xFFFFFFFF is fully opaque; 255 steps of 0x01010101 each.
  unsigned long value = static_cast<unsigned long>(v[0]) & 0xFFFFFFFFul;
  return static_cast<int>((value + 0x00808080ul) / 0x01010101ul);
}

bool setWindowOpacity(WindowId window, std::optional<int> opacity) {
  ::Display* d = display();
  if (!d || !window) return false;
  unsigned long before = errorCount();
  if (!opacity) {
    XDeleteProperty(d, window, atom("_NET_WM_WINDOW_OPACITY"));
  } else {
    // The 0..255 value is repeated in all four bytes: 255 becomes 0xFFFFFFFF and 225 becomes
    // 0xE1E1E1E1. Values outside the range are clamped first.
    long value = static_cast<long>(static_cast<unsigned long>(std::clamp(*opacity, 0, 255)) * 0x01010101ul);
    XChangeProperty(d, window, atom("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }
  XSync(d, False);
  return errorCount() == before;
}

bool inputTransparent(WindowId window) {
  ::Display* d = display();
  if (!d || !window || !shapeAvailable(d)) return false;
  // The count starts at -1, so only a count the server actually reported as zero reads as
  // transparent.
  int count = -1;
  int ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, window, ShapeInput, &count, &ordering);
  if (rects) XFree(rects);
  return count == 0;
}

bool setInputTransparent(WindowId window, bool transparent) {
  ::Display* d = display();
  if (!d || !window || !shapeAvailable(d) || !windowExists(window)) return false;
  std::vector<Window> targets{window};
  if (isManaged(window)) {
    // The frame is only added when frameOf finds an ancestor other than the window itself.
    if (Window frame = frameOf(d, window)) targets.push_back(frame);
  }
  unsigned long before = errorCount();
  for (Window w : targets) {
    if (transparent) {
      // Setting zero rectangles gives an empty input region. The mask None below removes the input
      // shape, which restores the default whole-window region.
      XShapeCombineRectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    } else {
      XShapeCombineMask(d, w, ShapeInput, 0, 0, None, ShapeSet);
    }
  }
  XSync(d, False);
  return errorCount() == before;
}

std::optional<Rect> windowRect(WindowId window) {
  ::Display* d = display();
  if (!d || !window) return std::nullopt;
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  if (!XGetGeometry(d, window, &root, &x, &y, &width, &height, &border, &depth)) return std::nullopt;
  Window child = 0;
  int rx = 0;
  int ry = 0;
  // The translated position is the origin inside the border, so the border width is subtracted on
  // the left and top and added on the right and bottom.
  if (!XTranslateCoordinates(d, window, root, 0, 0, &rx, &ry, &child)) return std::nullopt;
  int b = static_cast<int>(border);
  Rect r{rx - b, ry - b, rx + static_cast<int>(width) + b, ry + static_cast<int>(height) + b};
  std::vector<long> extents = readCardinals(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
  // For example, with rx=100, ry=120, a 200×150 window, border 0 and extents 2, 2, 24, 2, the
  // result is {98, 96, 302, 272}.
  if (extents.size() >= 4) {
    r.left -= static_cast<int>(extents[0]);
    r.right += static_cast<int>(extents[1]);
    r.top -= static_cast<int>(extents[2]);
    r.bottom += static_cast<int>(extents[3]);
  }
  return r;
}

bool setRootBackground(const std::vector<uint32_t>& pixels, int width, int height) {
  ::Display* main = display();
  if (!main) return false;
  // An empty vector is allowed with any size and clears the picture. Otherwise the vector must
  // hold at least width×height pixels, so three pixels for a 2×2 image fail.
  if (!pixels.empty() && (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))) {
    return false;
  }
  // The picture must outlive this program, so it is made on a connection of its own whose
  // resources the server keeps when it closes; the picture a predecessor left that way is freed.
  ::Display* d = XOpenDisplay(DisplayString(main));
  if (!d) return false;
  Window root = DefaultRootWindow(d);
  int screen = DefaultScreen(d);
  Atom rootId = XInternAtom(d, "_XROOTPMAP_ID", False);
  Atom setRootId = XInternAtom(d, "ESETROOT_PMAP_ID", False);
  // Reads one pixmap id from a root property, returning 0 when it is missing or of another type or
  // format.
  auto readPixmap = [&](Atom a) -> Pixmap {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Pixmap result = 0;
    if (XGetWindowProperty(d, root, a, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_PIXMAP && format == 32 && count == 1) {
      result = static_cast<Pixmap>(*reinterpret_cast<long*>(data));
    }
    if (data) XFree(data);
    return result;
  };
  Pixmap old = readPixmap(setRootId);
  // The old pixmap is only killed when both properties still name it. XKillClient on a resource id
  // frees everything retained by the client that created it.
  if (old && old == readPixmap(rootId)) XKillClient(d, old);

  bool ok = true;
  if (pixels.empty()) {
    XSetWindowBackground(d, root, BlackPixel(d, screen));
    XDeleteProperty(d, root, rootId);
    XDeleteProperty(d, root, setRootId);
    XClearWindow(d, root);
  } else {
    int depth = DefaultDepth(d, screen);
    Visual* visual = DefaultVisual(d, screen);
    Pixmap pixmap = XCreatePixmap(d, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  static_cast<unsigned>(depth));
    // With null data and 0 bytes per line, Xlib computes the row stride from the width and the
    // 32-bit pad. The buffer is then allocated from that stride.
    XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) {
      XFreePixmap(d, pixmap);
      XCloseDisplay(d);
      return false;
    }
    image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height)));
    // Scales an 8-bit channel to the width of the visual's mask and shifts it into place. An 8-bit
    // mask keeps the value as it is, while a 5-bit mask 0xF800 turns 192 into (192·31+127)/255 =
    // 23, shifted left 11. Alpha is dropped.
    auto channel = [](uint32_t value, unsigned long mask) -> unsigned long {
      if (!mask) return 0;
      int shift = __builtin_ctzl(mask);
      unsigned long bits = mask >> shift;
      return ((static_cast<unsigned long>(value) * bits + 127) / 255) << shift;
    };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        XPutPixel(image, x, y,
                  channel((p >> 16) & 0xFF, visual->red_mask) | channel((p >> 8) & 0xFF, visual->green_mask) |
                      channel(p & 0xFF, visual->blue_mask));
      }
    }
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(d, gc);
    // XDestroyImage also frees the malloc'd pixel buffer.
    XDestroyImage(image);
    long id = static_cast<long>(pixmap);
    XChangeProperty(d, root, rootId, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&id),
                    1);
    XChangeProperty(d, root, setRootId, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&id),
                    1);
    // The pixmap tiles the root window, so a 2×2 picture repeats across the whole screen.
    XSetWindowBackgroundPixmap(d, root, pixmap);
    XClearWindow(d, root);
    // RetainPermanent makes the server keep the pixmap after XCloseDisplay. This is what lets the
    // next call find it and kill it through the two properties.
    XSetCloseDownMode(d, RetainPermanent);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return ok;
}

}  // namespace vix::x11
