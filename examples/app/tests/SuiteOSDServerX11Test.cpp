// VixOSDServer as a newcomer starts it: the root starter of an example suite assembled with a
// system folder starts it from its cache copy, which has no support library beside it and
// finds them in the system folder. A notice from another program shows its window, and the
// test sender of "/DEV" sends one with its button while the program lives on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kBound = std::chrono::seconds(60);

bool running(pid_t pPid) {
  return ::waitpid(pPid, nullptr, WNOHANG) == 0;
}

// A window of the program on the display: viewable, with the class Qt gives the program's
// windows (the cache copy's file name, matched in lower case), its name and where its inside
// lies on the screen.
struct ShownWindow {
  Window id;
  std::string name;
  int x, y;
};

void collectShown(Display* pDisplay, Window pWindow, const std::string& pClass,
                  std::vector<ShownWindow>& prOut) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(pDisplay, pWindow, &attributes) || attributes.map_state != IsViewable) return;
  XClassHint hint{};
  if (XGetClassHint(pDisplay, pWindow, &hint)) {
    std::string names =
        std::string(hint.res_name ? hint.res_name : "") + " " + (hint.res_class ? hint.res_class : "");
    std::transform(names.begin(), names.end(), names.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    XFree(hint.res_name);
    XFree(hint.res_class);
    if (names.find(pClass) != std::string::npos) {
      char* title = nullptr;
      XFetchName(pDisplay, pWindow, &title);
      int x = 0, y = 0;
      Window child = 0;
      XTranslateCoordinates(pDisplay, pWindow, DefaultRootWindow(pDisplay), 0, 0, &x, &y, &child);
      prOut.push_back({pWindow, title ? title : "", x, y});
      if (title) XFree(title);
      return;
    }
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(pDisplay, pWindow, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) collectShown(pDisplay, children[i], pClass, prOut);
  if (children) XFree(children);
}

// A window of the walk may close while it is looked at (a notice ending its time): its error
// is no failure of the walk, and Xlib's own handler would end the test process.
int ignoreXError(Display*, XErrorEvent*) {
  return 0;
}

std::vector<ShownWindow> shownWindows(const std::string& pClass) {
  std::vector<ShownWindow> found;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return found;
  const auto previous = XSetErrorHandler(ignoreXError);
  collectShown(display, DefaultRootWindow(display), pClass, found);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return found;
}

// The program's notices: every window it shows besides the test sender.
int noticesOf(const std::string& pClass) {
  int count = 0;
  for (const ShownWindow& window : shownWindows(pClass)) count += window.name != "Form1";
  return count;
}

std::optional<ShownWindow> windowNamed(const std::string& pClass, const std::string& pName) {
  for (const ShownWindow& window : shownWindows(pClass)) {
    if (window.name == pName) return window;
  }
  return std::nullopt;
}

// A click of the first button at a point of the screen, as a person's hand makes it.
bool clickAt(int pX, int pY) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XTestFakeMotionEvent(display, -1, pX, pY, CurrentTime);
  XSync(display, False);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, 50);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

void storeUser(const char16_t* pKey, const Text& pValue) {
  registry::Registry::resetInstance();
  REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, pKey, pValue);
  registry::Registry::resetInstance();
}

TEST(SuiteOSDServerX11, StartedFromItsCacheCopyItShowsNoticesAndLivesOn) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    if (std::getenv("VIX_X11_REQUIRED")) FAIL() << "no X server";
    GTEST_SKIP() << "no X server";
  }
  becomeSubreaper();
  ScratchFolder scratch("vix-suite-osd");
  RunEnvironment run(scratch.at("run"));
  const ExampleSuite suite(scratch.at("suite"), run.at("windows/System32"));
  // Delivered as a suite delivers them, and in the system folder with the same time.
  for (const char* library : {"libprut1.so", "libprutime.so", "libprufile.so", "libvixombr.so"}) {
    SCOPED_TRACE(library);
    const std::string delivered = suite.at(std::string("Libs/Static/bin/") + library);
    const std::string installed = run.at(std::string("windows/System32/") + library);
    ASSERT_TRUE(fs::is_regular_file(delivered));
    ASSERT_TRUE(fs::is_regular_file(installed));
    EXPECT_EQ(fs::last_write_time(delivered), fs::last_write_time(installed));
  }
  fs::create_directories(run.at("runtime"));
  ::chmod(run.at("runtime").c_str(), 0700);
  run.set("XDG_RUNTIME_DIR", run.at("runtime"));
  run.set("MORVANE", suite.root());
  run.set("QT_QPA_PLATFORM", "xcb");
  run.unset("VIX_EXAMPLE_EXIT");
  // What the test sender's boxes hold when it opens: a notice of its own.
  storeUser(u"Software\\Morvane\\Tools\\OSDCLient\\LastCommand", u"SHOW");
  storeUser(u"Software\\Morvane\\Tools\\OSDCLient\\LastData",
            u"TEXT = \"Gruss vom Testsender\";\r\nSECONDS = 30;");

  const pid_t starter = startProgram(suite.at("VixStarter.exe"), {u"osdserver", u"/DEV"}, suite.root());
  // The cache copy's name follows the application id as the starter spells it.
  const auto cacheCopy = [&]() -> std::optional<fs::path> {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(run.cacheFolder(), ec)) {
      std::string name = entry.path().filename().string();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      if (name == "vix_osdserver.exe") return fs::canonical(entry.path());
    }
    return std::nullopt;
  };
  const std::string socket = run.at("runtime/vix-osd.socket");
  std::optional<pid_t> server;
  std::optional<ShownWindow> sender;
  waitFor(kBound, [&] {
    for (pid_t child : suiterun::childrenOfThisProcess()) {
      std::error_code ec;
      const fs::path program = fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ec);
      const auto cache = cacheCopy();
      if (!ec && cache && program == *cache) server = child;
      if (child != server) ::waitpid(child, nullptr, WNOHANG);
    }
    if (server && !running(*server)) return true;
    sender = windowNamed("osdserver", "Form1");
    return server && fs::exists(socket) && sender;
  });
  ::waitpid(starter, nullptr, WNOHANG);
  ASSERT_TRUE(server.has_value()) << "the cache copy was not seen running; dialogs: "
                                  << readText(run.dialogLog()) << " cache folder: "
                                  << (fs::exists(run.cacheFolder()) ? "there" : "missing");
  ASSERT_TRUE(running(*server)) << "the cache copy ended";
  ASSERT_TRUE(sender.has_value()) << "the test sender was not seen";
  EXPECT_FALSE(fs::exists(run.cacheFolder() + "/libprut1.so")) << "no library beside the cache copy";

  // A notice from another program, then withdrawn by it.
  EXPECT_EQ(waitForExit(startProgram(VIX_OSD_SEND, {u"notice", u"2", u"1", u"30"})), 0);
  EXPECT_TRUE(waitFor(kBound, [&] { return noticesOf("osdserver") == 1 || !running(*server); }))
      << "the notice's window was not seen";
  EXPECT_EQ(waitForExit(startProgram(VIX_OSD_SEND, {u"notice", u"2", u"0", u"-1"})), 0);
  EXPECT_TRUE(waitFor(kBound, [&] { return noticesOf("osdserver") == 0 || !running(*server); }));

  // The test sender's button: the notice comes from the program itself.
  // "Test" lies at 6000, 5310 twips (400, 354 pixels), 99 by 29 pixels.
  ASSERT_TRUE(clickAt(sender->x + 449, sender->y + 368));
  EXPECT_TRUE(waitFor(kBound, [&] { return noticesOf("osdserver") == 1 || !running(*server); }))
      << "the test sender's notice was not seen";
  waitFor(std::chrono::seconds(2));
  const bool alive = running(*server);
  ::kill(*server, SIGTERM);
  const bool ended = waitFor(kBound, [&] { return !running(*server); });
  if (!ended) {
    ::kill(*server, SIGKILL);
    ::waitpid(*server, nullptr, 0);
  }
  EXPECT_TRUE(alive) << "the click ended the program";
  EXPECT_EQ(readText(run.dialogLog()), "") << "no window asked anything";
}

}  // namespace
