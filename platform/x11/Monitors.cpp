/*
 * Reports the X server's monitors and whether the server is Xwayland, each call on a connection of
 * its own that closes when the call returns. monitors asks RandR 1.5 for its active monitors. When
 * that is unavailable or returns nothing, it reports the whole default screen as one primary
 * monitor named "SCREEN". isXwayland first looks for the XWAYLAND extension, then checks whether
 * any RandR output name begins with XWAYLAND.
 */
#include "platform/x11/Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <memory>

namespace vix::x11 {

namespace {

// Deleter that closes the connection whenever the unique_ptr leaves scope, on every return path.
struct CloseDisplay {
  void operator()(::Display* d) const { XCloseDisplay(d); }
};

}  // namespace

std::vector<Monitor> monitors() {
  std::vector<Monitor> list;
  // A connection of its own: the list changes rarely and is read rarely, and a short
  // connection never sees a stale answer of an earlier server.
  std::unique_ptr<::Display, CloseDisplay> display(XOpenDisplay(nullptr));
  if (!display) return list;
  ::Display* d = display.get();
  const ::Window root = DefaultRootWindow(d);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5 or later; 1.4 or 2.0 decide by this test, failing and passing
  // respectively.
  if (XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    // True asks for the active monitors only.
    XRRMonitorInfo* info = XRRGetMonitors(d, root, True, &count);
    for (int i = 0; info && i < count; ++i) {
      Monitor m;
      if (char* name = XGetAtomName(d, info[i].name)) {
        m.name = name;
        XFree(name);
      }
      m.x = info[i].x;
      m.y = info[i].y;
      m.width = info[i].width;
      m.height = info[i].height;
      m.primary = info[i].primary != 0;
      list.push_back(std::move(m));
    }
    if (info) XRRFreeMonitors(info);
  }
  // Reached without RandR 1.5 as well as when it reports no monitors.
  if (list.empty()) {
    const int screen = DefaultScreen(d);
    list.push_back(Monitor{"SCREEN", 0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen), true});
  }
  return list;
}

bool isXwayland() {
  std::unique_ptr<::Display, CloseDisplay> display(XOpenDisplay(nullptr));
  if (!display) return false;
  ::Display* d = display.get();
  int opcode = 0, event = 0, error = 0;
  if (XQueryExtension(d, "XWAYLAND", &opcode, &event, &error)) return true;
  // Reuses event and error only as outputs; their values are not read.
  if (!XRRQueryExtension(d, &event, &error)) return false;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
  if (!resources) return false;
  bool guest = false;
  for (int i = 0; i < resources->noutput && !guest; ++i) {
    if (XRROutputInfo* output = XRRGetOutputInfo(d, resources, resources->outputs[i])) {
      // Compares only the first 8 characters, so numbered names such as XWAYLAND0 match.
      guest = output->name && std::strncmp(output->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(output);
    }
  }
  XRRFreeScreenResources(resources);
  return guest;
}

}  // namespace vix::x11
