// For the Wayland tests, which run in scripts/wayland-session: the guard that skips or fails
// without a session, windows of one colour (native Wayland or X11 on Xwayland) placed by the
// compositor where a test wants them, the pointer moved, the desktop portal stopped, and
// bounded waits for all of it.
#pragma once

#include <signal.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/Pump.h"
#include "platform/x11/Pointer.h"
#include "platform/x11/Windows.h"
#include "testing/ChildProcess.h"
#include "testing/RunProcess.h"

namespace vix::testing {

inline bool waylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display && *display && std::getenv("SWAYSOCK");
}

// Skips the test outside a Wayland session, except in scripts/wayland-session
// (VIX_WAYLAND_REQUIRED set), where it fails.
#define VIX_REQUIRE_WAYLAND()                                                              \
  do {                                                                                     \
    if (!::vix::testing::waylandSession()) {                                               \
      if (std::getenv("VIX_WAYLAND_REQUIRED")) FAIL() << "the Wayland session is missing"; \
      GTEST_SKIP() << "no Wayland session; run the test through scripts/wayland-session";  \
    }                                                                                      \
  } while (0)

// One sway command through swaymsg; true when sway carried it out.
inline bool sway(const std::string& pCommand) {
  const ProcessResult result = runProcess("/usr/bin/swaymsg", {pCommand}, {}, std::chrono::seconds(10));
  return result.status == 0;
}

// The pointer to a place on the screen: the compositor's cursor, and Xwayland's pointer,
// which the compositor moves only while a device points at an X11 window (the headless
// session has no device, so the X server is told directly).
inline bool movePointer(int pX, int pY) {
  const bool cursor = sway("seat seat0 cursor set " + std::to_string(pX) + " " + std::to_string(pY));
  return x11::warpPointer(pX, pY) && cursor;
}

// Where an X11 window stands once the compositor has placed it: the rectangle that held for
// a whole second (a window first stands where it asked to, until the compositor moves it);
// nullopt when it did not settle within ten seconds.
inline std::optional<x11::Rect> settledRect(x11::WindowId pWindow) {
  std::optional<x11::Rect> last;
  auto since = std::chrono::steady_clock::now();
  const bool settled = waitFor(std::chrono::seconds(10), [&] {
    const std::optional<x11::Rect> now = x11::windowRect(pWindow);
    if (!now || now->right <= now->left) return false;
    if (now != last) {
      last = now;
      since = std::chrono::steady_clock::now();
      return false;
    }
    return std::chrono::steady_clock::now() - since >= std::chrono::seconds(1);
  });
  return settled ? last : std::nullopt;
}

// A window of one colour with a title of its own, floating where the test places it.
class ColourWindow {
 public:
  enum class Kind { Wayland, X11 };

  ColourWindow(Kind pKind, std::string pTitle, const std::string& pColour, int pX, int pY, int pWidth,
               int pHeight)
      : title_(std::move(pTitle)),
        child_(std::string(VIX_BIN_DIR) + "/vix_colour_window",
               options(pKind, {title_, pColour, std::to_string(pWidth), std::to_string(pHeight)})) {
    ready_ = child_.line(std::chrono::seconds(20)) == "ready";
    std::ostringstream place;
    place << "[title=\"^" << title_ << "$\"] floating enable, border none, resize set " << pWidth << " "
          << pHeight << ", move absolute position " << pX << " " << pY;
    // A window of Xwayland reaches the compositor's tree a moment after it has drawn, later
    // still on a busy machine: until then no window matches the criteria.
    placed_ = ready_ && waitFor(std::chrono::seconds(10), [&] { return sway(place.str()); });
  }

  bool ready() const { return ready_ && placed_; }

 private:
  static ChildProcess::Options options(Kind pKind, std::vector<std::string> pArguments) {
    ChildProcess::Options o;
    o.arguments = std::move(pArguments);
    o.environment["QT_QPA_PLATFORM"] = pKind == Kind::Wayland ? "wayland" : "xcb";
    o.input = ChildProcess::Stream::Pipe;
    o.output = ChildProcess::Stream::Pipe;
    return o;
  }

  std::string title_;
  ChildProcess child_;
  bool ready_ = false;
  bool placed_ = false;
};

// The process ids of the portal and its backends, as the session script started them.
inline std::vector<pid_t> portalPids() {
  std::vector<pid_t> pids;
  const char* list = std::getenv("VIX_WAYLAND_PORTAL_PIDS");
  std::istringstream in(list ? list : "");
  for (long pid = 0; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

// Stops the portal and its backends; the session bus starts nothing again in their place.
// True once the portal's name has gone from the bus.
inline bool stopPortal() {
  for (pid_t pid : portalPids()) ::kill(pid, SIGTERM);
  return waitFor(std::chrono::seconds(10), [] {
    const ProcessResult r =
        runProcess("/usr/bin/gdbus",
                   {"call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m",
                    "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.portal.Desktop"},
                   {}, std::chrono::seconds(5));
    return r.status == 0 && r.out.find("false") != std::string::npos;
  });
}

// The session's log of one of its parts ("portal-wlr.log", ...), empty when missing.
inline std::string sessionLog(const std::string& pName) {
  const char* folder = std::getenv("VIX_WAYLAND_LOGS");
  if (!folder) return {};
  std::ifstream in(std::string(folder) + "/" + pName);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The colour at a point of a picture as 0xRRGGBB.
inline uint32_t colourAt(const QImage& pImage, int pX, int pY) {
  return pImage.pixel(pX, pY) & 0xFFFFFFu;
}

}  // namespace vix::testing
