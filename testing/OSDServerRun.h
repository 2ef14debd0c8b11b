// VixOSDServer as a process for the tests: a folder of its own for the registry, the runtime
// folder and the test clock (osdserver/ServerTestClock.h), the program started offscreen
// and watched with a bound on every wait.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/ChildProcess.h"
#include "testing/TestFiles.h"

namespace vix::testing {

constexpr auto kServerBound = std::chrono::seconds(30);

// The folders of a run and, for the life of the object, the environment that points there.
class ServerEnvironment {
 public:
  ServerEnvironment() : folder_("vix-osdserver") {
    std::filesystem::create_directories(at("registry"));
    std::filesystem::create_directories(at("runtime"));
    ::chmod(at("runtime").c_str(), 0700);
    env_.set("VIX_REGISTRY_DIR", at("registry"));
    env_.set("XDG_RUNTIME_DIR", at("runtime"));
    env_.set("QT_QPA_PLATFORM", "offscreen");
    env_.unset("VIX_OSDSERVER_TEST_CLOCK");
    registry::Registry::resetInstance();
  }
  ~ServerEnvironment() { registry::Registry::resetInstance(); }

  std::string at(const std::string& pRelative) const { return folder_.at(pRelative); }
  std::string socket() const { return at("runtime/vix-osd.socket"); }
  std::string clockFile() const { return at("clock.txt"); }

  // Puts the test clock in place for programs started from now on: the wall clock at pNow,
  // the core seconds at pSeconds, a tick every pInterval milliseconds.
  void useTestClock(const std::string& pNow, double pSeconds, int pInterval = 100) {
    env_.set("VIX_OSDSERVER_TEST_CLOCK", clockFile());
    interval_ = pInterval;
    setClock(pNow, pSeconds);
  }
  // Rewrites the clock file whole (through a new file renamed over it).
  void setClock(const std::string& pNow, double pSeconds) {
    std::ostringstream text;
    text.precision(17);
    text << "now " << pNow << "\nseconds " << pSeconds << "\ninterval " << interval_ << "\n";
    const std::string temporary = clockFile() + ".new";
    std::ofstream(temporary, std::ios::trunc) << text.str();
    std::filesystem::rename(temporary, clockFile());
  }
  // The captions of the ticks so far.
  std::vector<std::string> ticks() const {
    std::vector<std::string> lines;
    std::ifstream in(clockFile() + ".ticks");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static void storeUser(const Text& pKey, const Text& pValue) {
    registry::Registry::resetInstance();
    REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, pKey, pValue);
    registry::Registry::resetInstance();
  }

 private:
  ScratchFolder folder_;
  EnvironmentScope env_;
  int interval_ = 100;
};

// One started VixOSDServer; ended at the end of the object if it still runs.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& pArguments = {})
      : child_(VIX_BIN_DIR "/VixOSDServer", pArguments) {}

  pid_t pid() const { return child_.pid(); }
  bool ended() { return child_.ended(); }
  // True when the program ended within the bound.
  bool waitForEnd(std::chrono::milliseconds pBound = kServerBound) { return child_.waitForEnd(pBound); }
  int exitCode() const { return child_.exitCode(); }
  void terminate() { child_.terminate(); }

 private:
  ChildProcess child_;
};

}  // namespace vix::testing
