// LumScreenServer in server mode as a process for the tests: a program folder of its own
// (WebInit and gfx copied from beside the built program), a registry, runtime and temporary
// folder of its own, its web server on a free port of 127.0.0.1, painting offscreen; every
// wait bounded, the process ended by SIGTERM (then SIGKILL) when the object goes.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/registry/Registry.h"
#include "platform/runtime/Text.h"
#include "suite/core/CoreRegistry.h"
#include "testing/ScreenServerRun.h"
#include "testing/TestFiles.h"

namespace vix::testing {

class RunningScreenServer {
 public:
  RunningScreenServer() : folder_("vix-screenclient-server") {
    namespace fs = std::filesystem;
    for (const char* name : {"registry", "runtime", "temp"}) fs::create_directories(at(name));
    ::chmod(at("runtime").c_str(), 0700);
    makeProgramFolder(at("program"));
    std::ofstream(at("dialogs.txt"), std::ios::trunc).flush();

    EnvironmentScope env;
    env.set("VIX_REGISTRY_DIR", at("registry"));
    registry::Registry::resetInstance();
    port_ = freeLoopbackPort();
    core().registry().storeLong(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                                port_);
    registry::Registry::resetInstance();
  }

  ~RunningScreenServer() {
    stop();
    registry::Registry::resetInstance();
  }
  RunningScreenServer(const RunningScreenServer&) = delete;
  RunningScreenServer& operator=(const RunningScreenServer&) = delete;

  // Starts the program and waits until its web server answers; false when it did not in time.
  bool start() {
    EnvironmentScope env;
    env.set("VIX_REGISTRY_DIR", at("registry"));
    env.set("XDG_RUNTIME_DIR", at("runtime"));
    env.set("TEMP", at("temp"));
    env.set("QT_QPA_PLATFORM", "offscreen");
    env.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
    env.set("VIX_SCREENSERVER_UDP_PORT", "0");
    env.set("VIX_DIALOG_SCRIPT", at("dialogs.txt"));
    env.set("VIX_DIALOG_LOG", at("dialogs.log"));
    env.set("ASAN_OPTIONS", "detect_leaks=0");
    process_ = std::make_unique<ScreenServerProcess>(std::string(VIX_BIN_DIR) + "/LumScreenServer",
                                                     std::vector<Text>{u"SERVER"}, at("program"));
    return waitFor(std::chrono::seconds(30), [this] { return process_->ended() || listening(port_); }) &&
           !process_->ended();
  }

  // The exit code after the orderly end (128 + n for signal n), -1 when nothing was running.
  int stop() {
    if (!process_) return -1;
    const int code = process_->stop();
    process_.reset();
    return code;
  }

  uint16_t port() const { return port_; }
  std::string at(const std::string& pRelative) const { return folder_.at(pRelative); }
  // Where the server keeps the last picture a client at 127.0.0.1 sent.
  std::string storedPicture() const { return at("program/web/ScreenServer/Clients/127_0_0_1.jpg"); }

 private:
  ScratchFolder folder_;
  uint16_t port_ = 0;
  std::unique_ptr<ScreenServerProcess> process_;
};

// Waits, at most pBound, until the file exists with at least one byte.
inline bool fileArrives(const std::string& pPath, std::chrono::milliseconds pBound) {
  const auto end = std::chrono::steady_clock::now() + pBound;
  std::error_code ec;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::file_size(pPath, ec) > 0 && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace vix::testing
