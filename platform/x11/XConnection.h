// Inside this module only: the Xlib display pointer of the module's connection, atoms by
// name and small property helpers. Xlib's macros never leave this module's sources.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vix::x11::detail {

// The open connection, or nullptr when there is no server.
::Display* display();

// The atom of a name, interned once per connection.
Atom atom(const char* name);

// Counts connections opened, so objects holding resources of an earlier connection
// notice that it has gone.
unsigned long generation();

// Counts X errors reported by the handler, so a caller can tell whether a one-way request
// it has just synced failed.
unsigned long errorCount();

// A property read whole: its type, format and items (8-bit bytes, 16- or 32-bit values
// as longs, as Xlib hands them over).
struct Property {
  Atom type = 0;
  int format = 0;
  std::vector<unsigned char> bytes;  // format 8
  std::vector<long> values;          // formats 16 and 32
};
std::optional<Property> readProperty(Window window, Atom property, Atom type = AnyPropertyType);
std::vector<long> readCardinals(Window window, const char* property);  // empty when missing
std::vector<Atom> readAtoms(Window window, const char* property);

// The managed top-level windows the window manager lists (_NET_CLIENT_LIST), empty
// without a manager that keeps it.
std::vector<Window> clientList();

// Sends an EWMH client message about `window` to the root window.
void sendRootMessage(Window window, const char* type, long l0, long l1 = 0, long l2 = 0, long l3 = 0,
                     long l4 = 0);

}  // namespace vix::x11::detail
