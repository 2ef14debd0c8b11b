// For the window-service tests: a private registry folder, the Qt application on the X
// server or offscreen, and a bounded wait that lets Qt's events run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/forms/Application.h"
#include "platform/x11/Display.h"

namespace vix::test {

// Each process keeps its registry in a folder of its own.
inline void usePrivateRegistry() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vix-winui-reg.XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return std::string(made ? made : "");
  }();
  setenv("VIX_REGISTRY_DIR", folder.c_str(), 1);
}

// The application on the X server of DISPLAY, so our own forms are X windows.
inline void useX11App() {
  // No session bus belongs to the test server; Qt would try to start one.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  forms::ensureApplication();
}

// Offscreen and without an X server for this module: our own forms through Qt alone.
inline void useOffscreenAppWithoutX11() {
  unsetenv("DISPLAY");
  x11::disconnect();
  forms::startOffscreen();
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

}  // namespace vix::test
