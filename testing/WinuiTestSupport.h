// For the window-service tests: a private registry folder, the Qt application on the X
// server or offscreen, and a bounded wait that lets Qt's events run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>
#include <QGuiApplication>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/forms/Application.h"
#include "platform/x11/Display.h"

namespace vix::testing {

// Each process keeps its registry in a folder of its own.
inline void usePrivateRegistry() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vix-winui-reg.XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return std::string(made ? made : "");
  }();
  setenv("VIX_REGISTRY_DIR", folder.c_str(), 1);
}

// The DISPLAY the process started with, kept while a test hides it.
inline std::string& startDisplay() {
  static std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  return display;
}

// The application on the X server of DISPLAY, so our own forms are X windows. A process
// whose application was made offscreen by an earlier test (all tests run in one process by
// hand) cannot have one: the test is skipped.
#define VIX_REQUIRE_X11_APP()                                                                           \
  do {                                                                                                  \
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0); /* no session bus on the test server */         \
    ::vix::forms::ensureApplication();                                                                  \
    if (QGuiApplication::platformName() != "xcb") {                                                     \
      if (!::vix::testing::offscreenMadeHere() && std::getenv("VIX_X11_REQUIRED"))                      \
        FAIL() << "Qt does not run on the X server although VIX_X11_REQUIRED is set";                   \
      GTEST_SKIP() << "Qt runs offscreen in this process; run the x11 tests in processes of their own"; \
    }                                                                                                   \
  } while (0)

// Offscreen and without an X server for this module: our own forms through Qt alone.
// restoreX11() gives the X server back for the tests after it.
inline bool& offscreenMadeHere() {
  static bool made = false;
  return made;
}
inline void useOffscreenAppWithoutX11() {
  startDisplay();
  offscreenMadeHere() = true;
  unsetenv("DISPLAY");
  x11::disconnect();
  forms::startOffscreen();
}
inline void restoreX11() {
  if (!startDisplay().empty()) setenv("DISPLAY", startDisplay().c_str(), 1);
  x11::disconnect();
}

// Lets events run until done() holds, at most five seconds.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace vix::testing
