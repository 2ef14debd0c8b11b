/*
 * Decides before Qt starts whether windows can be shown, by probing the display that the chosen
 * platform would use. judge() makes that one decision: missingSession returns its text, and
 * requireSession also sets QT_QPA_PLATFORM to wayland when only the Wayland display answers and
 * ends the process when something is missing. The X probe opens and closes a real connection,
 * while the Wayland probe only checks that something answers on the compositor's socket.
 */
#include "platform/forms/Session.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/os/LocalSocket.h"
#include "platform/winpath/SupportLibrary.h"

namespace vix::forms {

namespace {

// An unset variable and an empty one read the same here, as "".
std::string setting(const char* pName) {
  const char* value = std::getenv(pName);
  return value ? std::string(value) : std::string();
}

// Why the X display cannot take windows; empty when a connection opens.
std::string xProblem() {
  const std::string display = setting("DISPLAY");
  if (display.empty()) return "DISPLAY is not set";
  // xcb_connect returns a connection object even when it fails, so the error is read from it and
  // it is always disconnected.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  return failed ? "the X display DISPLAY=" + display + " cannot be opened" : std::string();
}

// Why the Wayland display cannot take windows; empty when its compositor answers. Without
// WAYLAND_DISPLAY the client library tries "wayland-0", and so does this.
std::string waylandProblem() {
  if (!setting("WAYLAND_SOCKET").empty()) return {};  // a connection handed over by the parent
  const std::string set = setting("WAYLAND_DISPLAY");
  const std::string name = set.empty() ? std::string("wayland-0") : set;
  const std::string shown =
      set.empty() ? "the Wayland display wayland-0" : "the Wayland display WAYLAND_DISPLAY=" + set;
  std::string path = name;
  // An absolute WAYLAND_DISPLAY is used as the socket path itself; a plain name lies in
  // XDG_RUNTIME_DIR.
  if (name.front() != '/') {
    const std::string runtime = setting("XDG_RUNTIME_DIR");
    if (runtime.empty()) return shown + " cannot be opened: XDG_RUNTIME_DIR is not set";
    path = runtime + "/" + name;
  }
  if (!os::localSocketAnswers(path)) return shown + " cannot be opened: nothing answers on " + path;
  return {};
}

std::vector<std::string> platformNames(const std::string& pList) {
  std::vector<std::string> names;
  size_t start = 0;
  // "<=" also reads the entry after a final ";"; e.g. "xcb;wayland" gives "xcb" (0..3), then
  // "wayland" (4..11), then start 12 ends the loop, and empty entries are skipped.
  while (start <= pList.size()) {
    size_t end = pList.find(';', start);
    if (end == std::string::npos) end = pList.size();
    std::string entry = pList.substr(start, end - start);
    // Without a ":" find gives npos and the whole entry stays.
    entry = entry.substr(0, entry.find(':'));  // "xcb:option=value"
    if (!entry.empty()) names.push_back(entry);
    start = end + 1;
  }
  return names;
}

struct Verdict {
  std::string missing;
  // No platform was chosen and only the Wayland display answers.
  bool takeWayland = false;
};

Verdict judge() {
  const std::vector<std::string> chosen = platformNames(setting("QT_QPA_PLATFORM"));
  if (!chosen.empty()) {
    std::string reasons;
    for (const std::string& name : chosen) {
      std::string problem;
      if (name == "xcb") {
        problem = xProblem();
      } else if (std::string_view(name).substr(0, 7) == "wayland") {
        problem = waylandProblem();
      } else {
        // Any other platform ends the check with no problem, even after earlier names failed,
        // since Qt judges that one itself.
        return {};
      }
      // The first name whose display works settles it, as Qt would take that platform.
      if (problem.empty()) return {};
      if (!reasons.empty()) reasons += "; ";
      reasons += "QT_QPA_PLATFORM=" + name + ": " + problem;
    }
    // Every name failed: the reasons are joined in order, e.g. "QT_QPA_PLATFORM=xcb: DISPLAY is
    // not set; QT_QPA_PLATFORM=wayland: ...".
    return {reasons};
  }
  const bool x = !setting("DISPLAY").empty();
  const bool wayland = !setting("WAYLAND_DISPLAY").empty();
  if (!x && !wayland) return {"neither DISPLAY nor WAYLAND_DISPLAY is set"};
  // When DISPLAY is set, the X display alone decides, even if WAYLAND_DISPLAY is set too, and the
  // platform is not changed.
  if (x) return {xProblem()};
  const std::string problem = waylandProblem();
  // takeWayland is set only when the Wayland display answers.
  return {problem, problem.empty()};
}

}  // namespace

std::string missingSession() {
  return judge().missing;
}

void requireSession() {
  const Verdict verdict = judge();
  // Set before the check for missing, though it is only set when nothing is missing, so that Qt
  // later takes Wayland.
  if (verdict.takeWayland) setenv("QT_QPA_PLATFORM", "wayland", 1);
  if (verdict.missing.empty()) return;
  std::fprintf(stderr, "%s: no display for its windows: %s\n", vix::programName().c_str(),
               verdict.missing.c_str());
  // _Exit skips flushing, so every stream is flushed here first.
  std::fflush(nullptr);
  // _Exit runs no atexit handlers or static destructors, so nothing else of the program runs after
  // the message.
  std::_Exit(kNoSessionExitCode);
}

}  // namespace vix::forms
