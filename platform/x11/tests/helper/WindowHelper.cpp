// A foreign program for the X11 tests: makes the windows its arguments describe, reports
// their ids on standard output and lives until standard input closes (at most two minutes).
//
//   --window "TITLE|CLASS|X|Y|W|H|RRGGBB"   a top-level window of one colour
//   --child "TITLE|CLASS"                   a 10x10 child of the last window
//   --later MS                              the children after it come MS milliseconds later
//   --unmapped                              the windows after it are not mapped
//
// Output: "window ID" or "child ID" per window (decimal), "ready" once the mapped windows
// are on the screen, then "child ID" for every later child.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, '|')) parts.push_back(part);
  return parts;
}

void name(Display* d, Window w, const std::string& title, const std::string& cls) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XStoreName(d, w, title.c_str());
  XClassHint hint;
  std::string instance = cls;
  hint.res_name = instance.data();
  hint.res_class = instance.data();
  XSetClassHint(d, w, &hint);
}

struct Pending {
  Window parent;
  std::string title;
  std::string cls;
  long delayMs;
};

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "helper: no display\n");
    return 1;
  }
  Window root = DefaultRootWindow(d);
  std::vector<Window> mapped;
  std::vector<Pending> later;
  Window last = 0;
  long delay = 0;
  bool map = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--unmapped") {
      map = false;
    } else if (arg == "--later" && i + 1 < argc) {
      delay = std::atol(argv[++i]);
    } else if (arg == "--window" && i + 1 < argc) {
      auto p = split(argv[++i]);
      p.resize(7);
      unsigned long colour = std::strtoul(p[6].empty() ? "808080" : p[6].c_str(), nullptr, 16);
      XSetWindowAttributes a{};
      a.background_pixel = colour;
      a.event_mask = StructureNotifyMask | ExposureMask;
      last = XCreateWindow(d, root, std::atoi(p[2].c_str()), std::atoi(p[3].c_str()),
                           static_cast<unsigned>(std::max(1, std::atoi(p[4].c_str()))),
                           static_cast<unsigned>(std::max(1, std::atoi(p[5].c_str()))), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
      name(d, last, p[0], p[1]);
      // Placed where asked, not where the window manager would put it.
      XSizeHints hints{};
      hints.flags = USPosition | PPosition;
      hints.x = std::atoi(p[2].c_str());
      hints.y = std::atoi(p[3].c_str());
      XSetWMNormalHints(d, last, &hints);
      std::printf("window %lu\n", last);
      if (map) {
        XMapWindow(d, last);
        mapped.push_back(last);
      }
    } else if (arg == "--child" && i + 1 < argc && last) {
      auto p = split(argv[++i]);
      p.resize(2);
      if (delay > 0) {
        later.push_back({last, p[0], p[1], delay});
        continue;
      }
      Window c = XCreateSimpleWindow(d, last, 0, 0, 10, 10, 0, 0, 0);
      name(d, c, p[0], p[1]);
      XMapWindow(d, c);
      std::printf("child %lu\n", c);
    }
  }
  std::fflush(stdout);
  // Ready once every mapped top-level window has been mapped and exposed.
  size_t exposed = 0;
  auto start = std::chrono::steady_clock::now();
  std::vector<Window> seen;
  while (exposed < mapped.size() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == Expose && e.xexpose.count == 0) {
        bool known = false;
        for (Window w : seen) known = known || w == e.xexpose.window;
        if (!known) {
          seen.push_back(e.xexpose.window);
          ++exposed;
        }
      }
    }
    usleep(5000);
  }
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);

  auto readyAt = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - readyAt < std::chrono::minutes(2)) {
    long elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - readyAt)
            .count();
    for (auto it = later.begin(); it != later.end();) {
      if (elapsed >= it->delayMs) {
        Window c = XCreateSimpleWindow(d, it->parent, 0, 0, 10, 10, 0, 0, 0);
        name(d, c, it->title, it->cls);
        XMapWindow(d, c);
        XSync(d, False);
        std::printf("child %lu\n", c);
        std::fflush(stdout);
        it = later.erase(it);
      } else {
        ++it;
      }
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    pollfd in{0, POLLIN, 0};
    if (poll(&in, 1, 10) > 0) {
      char buffer[64];
      if (read(0, buffer, sizeof buffer) <= 0) break;
    }
  }
  XCloseDisplay(d);
  return 0;
}
