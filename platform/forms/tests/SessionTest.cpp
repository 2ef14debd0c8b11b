// Which settings give a program's windows a screen, judged before Qt is asked: the platforms
// that need no display, the X and Wayland displays, and a Wayland display that the program is
// told to take when nothing else was chosen.
#include "platform/forms/Session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/SafeFile.h"
#include "testing/TestFiles.h"

using namespace vix;

namespace {

// Binds a Unix stream socket to the path and listens, so a client connecting there finds an
// answer; on any failure it returns an empty UniqueFd. The path, with its terminating zero, must
// fit in sun_path.
os::UniqueFd listenAt(const std::string& pPath) {
  os::UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, pPath.c_str(), pPath.size() + 1);
  if (!s || ::bind(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s.get(), 4) != 0)
    return os::UniqueFd();
  return s;
}

// `settings` are applied for the case alone; `missing` is the exact message expected from
// missingSession, with "@" filled in like the settings.
struct Case {
  const char* name;
  std::vector<std::pair<const char*, const char*>> settings;  // "@" is the scratch folder
  std::string missing;                                        // empty: windows can be shown
};

class Session : public ::testing::Test {
 protected:
  // The caller's display variables are cleared so that a real session cannot answer for a case.
  // The "wayland-up" socket listens for the whole test and stands for a live compositor.
  void SetUp() override {
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
      env_.unset(name);
    compositor_ = listenAt(folder_.at("wayland-up"));
    ASSERT_TRUE(compositor_);
  }
  // Every "@" becomes the scratch folder's path; for example, with the folder at /tmp/s,
  // "@/wayland-0" becomes "/tmp/s/wayland-0".
  std::string filled(std::string pText) const {
    for (size_t at = pText.find('@'); at != std::string::npos; at = pText.find('@', at + 1))
      pText.replace(at, 1, folder_.path());
    return pText;
  }

  vix::testing::ScratchFolder folder_{"vix-session"};
  vix::testing::EnvironmentScope env_;
  // Declared last, so it is destroyed first and its socket closes before the environment scope and
  // the scratch folder go.
  os::UniqueFd compositor_;
};

TEST_F(Session, NamesWhatIsMissingForThePlatformQtWouldTake) {
  const Case cases[] = {
      {"nothing", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
      {"minimal with options", {{"QT_QPA_PLATFORM", "minimal:enable_fonts"}}, ""},
      {"xcb without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}}, "QT_QPA_PLATFORM=xcb: DISPLAY is not set"},
      {"a list falls through to offscreen", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, ""},
      {"a list with nothing usable",
       {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"XDG_RUNTIME_DIR", "@"}},
       "QT_QPA_PLATFORM=wayland: the Wayland display wayland-0 cannot be opened: nothing answers on "
       "@/wayland-0; "
       "QT_QPA_PLATFORM=xcb: DISPLAY is not set"},
      {"Wayland that answers", {{"WAYLAND_DISPLAY", "wayland-up"}, {"XDG_RUNTIME_DIR", "@"}}, ""},
      {"Wayland by its full path", {{"WAYLAND_DISPLAY", "@/wayland-up"}}, ""},
      {"Wayland socket not there",
       {{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", "@"}},
       "the Wayland display WAYLAND_DISPLAY=wayland-gone cannot be opened: nothing answers on "
       "@/wayland-gone"},
      {"Wayland name without its folder",
       {{"WAYLAND_DISPLAY", "wayland-up"}},
       "the Wayland display WAYLAND_DISPLAY=wayland-up cannot be opened: XDG_RUNTIME_DIR is not set"},
      // A socket file with nobody behind it, as a compositor that died leaves it.
      {"Wayland socket left behind",
       {{"WAYLAND_DISPLAY", "wayland-left"}, {"XDG_RUNTIME_DIR", "@"}},
       "the Wayland display WAYLAND_DISPLAY=wayland-left cannot be opened: nothing answers on "
       "@/wayland-left"},
      {"X display without a server",
       {{"DISPLAY", ":65000"}},
       "the X display DISPLAY=:65000 cannot be opened"},
  };
  { os::UniqueFd left = listenAt(folder_.at("wayland-left")); }
  // Before this loop, "wayland-left" was bound and its listener closed at once, leaving a socket
  // file with nothing behind it. Each case gets its own EnvironmentScope, so one case's settings
  // are not seen by the next.
  for (const Case& c : cases) {
    vix::testing::EnvironmentScope scope;
    for (const auto& [name, value] : c.settings) scope.set(name, filled(value));
    EXPECT_EQ(forms::missingSession(), filled(c.missing)) << c.name;
  }
}

// With only WAYLAND_DISPLAY set, and a socket that answers, requireSession returns and writes
// QT_QPA_PLATFORM=wayland itself.
TEST_F(Session, AWaylandDisplayAloneIsTakenWhenNoPlatformWasChosen) {
  env_.set("WAYLAND_DISPLAY", "wayland-up");
  env_.set("XDG_RUNTIME_DIR", folder_.path());
  forms::requireSession();  // returns: there is a session
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen, "wayland");
}

}  // namespace
