/*
 * Keeps one lazily opened Xlib connection per process for the x11 services, together with a cache
 * of atoms and a generation counter. detail::display opens the connection from DISPLAY on first
 * use, after installing an error handler that only counts errors. A failed attempt is not repeated
 * until disconnect resets the state. The generation goes up each time a connection opens, so
 * holders of server resources can tell that theirs belonged to a closed one. Callers compare
 * errorCount before and after an XSync to see whether their requests failed.
 */
#include "platform/x11/Display.h"

#include <cstdlib>
#include <map>
#include <string>

#include "platform/x11/XConnection.h"

namespace vix::x11 {
namespace {

struct State {
  ::Display* display = nullptr;
  // Set by the first attempt even when it fails, so a missing DISPLAY or an unreachable server is
  // not retried on every call.
  bool tried = false;
  // Atom ids by name for the current connection; disconnect empties it.
  std::map<std::string, Atom> atoms;
};

State& state() {
  static State s;
  return s;
}

// Never reset; callers only compare two readings taken around their requests.
unsigned long gErrors = 0;
// Not reset by disconnect, so each new connection gets a higher value than any earlier one.
unsigned long gGeneration = 0;

// A window of another program may vanish between two requests: the error is counted and
// the request's reply reports the failure, where Xlib's default handler would end the process.
int onError(::Display*, XErrorEvent*) {
  ++gErrors;
  return 0;
}

// XSetErrorHandler acts for the whole process, so it is installed once, before the first
// connection.
void installHandler() {
  static bool installed = false;
  if (!installed) {
    XSetErrorHandler(onError);
    installed = true;
  }
}

}  // namespace

namespace detail {

::Display* display() {
  State& s = state();
  // After a failed attempt this returns nullptr at once, until disconnect clears tried.
  if (s.display || s.tried) return s.display;
  installHandler();
  s.tried = true;
  const char* name = std::getenv("DISPLAY");
  // An empty DISPLAY counts as none, without calling XOpenDisplay.
  if (!name || !*name) return nullptr;
  s.display = XOpenDisplay(name);
  if (s.display) ++gGeneration;
  return s.display;
}

// Without a server this returns 0 and caches nothing, so a later call can still intern the name.
// False makes the server create atoms it lacks.
Atom atom(const char* name) {
  State& s = state();
  auto it = s.atoms.find(name);
  if (it != s.atoms.end()) return it->second;
  ::Display* d = display();
  if (!d) return 0;
  Atom a = XInternAtom(d, name, False);
  s.atoms.emplace(name, a);
  return a;
}

unsigned long generation() {
  return gGeneration;
}

unsigned long errorCount() {
  return gErrors;
}

// Reads the whole property in requests of 1 << 16 32-bit units. The offset is counted in those
// units, so it advances by count/4 for 8-bit data and count/2 for 16-bit data. For example, 300000
// bytes arrive as 262144 bytes at offset 0, then 37856 bytes at offset 65536.
std::optional<Property> readProperty(Window window, Atom property, Atom type) {
  ::Display* d = display();
  if (!d || !window || !property) return std::nullopt;
  Property result;
  long offset = 0;
  for (;;) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, property, offset, 1 << 16, False, type, &actualType, &format, &count,
                           &after, &data) != Success) {
      return std::nullopt;
    }
    if (actualType == None) {
      if (data) XFree(data);
      return std::nullopt;
    }
    result.type = actualType;
    result.format = format;
    if (format == 8) {
      result.bytes.insert(result.bytes.end(), data, data + count);
      offset += static_cast<long>(count) / 4;
    } else if (format == 16) {
      auto* v = reinterpret_cast<short*>(data);
      result.values.insert(result.values.end(), v, v + count);
      offset += static_cast<long>(count) / 2;
    } else if (format == 32) {
      // Xlib hands format-32 data over as longs, whatever their width.
      auto* v = reinterpret_cast<long*>(data);
      result.values.insert(result.values.end(), v, v + count);
      offset += static_cast<long>(count);
    }
    if (data) XFree(data);
    // count == 0 also ends the loop, so an answer with nothing returned cannot repeat forever.
    if (after == 0 || count == 0) break;
  }
  return result;
}

std::vector<long> readCardinals(Window window, const char* property) {
  auto p = readProperty(window, atom(property), XA_CARDINAL);
  // Only 32-bit data is taken; a property of another format gives an empty list.
  if (!p || p->format != 32) return {};
  return p->values;
}

std::vector<Atom> readAtoms(Window window, const char* property) {
  auto p = readProperty(window, atom(property), XA_ATOM);
  if (!p || p->format != 32) return {};
  return std::vector<Atom>(p->values.begin(), p->values.end());
}

std::vector<Window> clientList() {
  ::Display* d = display();
  if (!d) return {};
  auto p = readProperty(DefaultRootWindow(d), atom("_NET_CLIENT_LIST"), XA_WINDOW);
  if (!p || p->format != 32) return {};
  return std::vector<Window>(p->values.begin(), p->values.end());
}

// Sends a 32-bit client message about window to the root window with the substructure masks, so
// whoever selects those on the root receives it. XFlush sends the request without waiting for a
// reply.
void sendRootMessage(Window window, const char* type, long l0, long l1, long l2, long l3, long l4) {
  ::Display* d = display();
  if (!d) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = atom(type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

}  // namespace detail

bool available() {
  return detail::display() != nullptr;
}

// Clearing tried lets the next use open a new connection, which also raises the generation; cached
// atoms are dropped with the old connection.
void disconnect() {
  State& s = state();
  if (s.display) XCloseDisplay(s.display);
  s.display = nullptr;
  s.tried = false;
  s.atoms.clear();
}

WindowId rootWindow() {
  ::Display* d = detail::display();
  return d ? static_cast<WindowId>(DefaultRootWindow(d)) : 0;
}

std::optional<Size> screenSize() {
  ::Display* d = detail::display();
  if (!d) return std::nullopt;
  int screen = DefaultScreen(d);
  return Size{DisplayWidth(d, screen), DisplayHeight(d, screen)};
}

void sync() {
  if (::Display* d = detail::display()) XSync(d, False);
}

}  // namespace vix::x11
