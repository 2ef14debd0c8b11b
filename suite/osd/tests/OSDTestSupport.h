// What the OSD tests share: a private runtime folder for the socket, set as XDG_RUNTIME_DIR
// for the life of the object, and the helper client process run with a bound.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/runtime/Pump.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/ChildProcess.h"
#include "testing/TestFiles.h"

namespace vix::testing {

class RuntimeFolderScope {
 public:
  RuntimeFolderScope() : folder_("vix-osd-runtime") {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
  }
  ~RuntimeFolderScope() {
    if (had_) {
      ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  const std::string& path() const { return folder_.path(); }
  std::string socket() const { return folder_.at("vix-osd.socket"); }

 private:
  ScratchFolder folder_;
  bool had_ = false;
  std::string old_;
};

// Runs vix_osd_send with the steps while events run; its exit code, or -1 when it had to be
// killed after the bound.
inline int runSender(const std::vector<std::string>& pSteps,
                     std::chrono::milliseconds pBound = std::chrono::seconds(20)) {
  ChildProcess sender(VIX_BIN_DIR "/vix_osd_send", pSteps);
  if (sender.waitForEnd(pBound)) return sender.exitCode();
  sender.kill();
  return -1;
}

}  // namespace vix::testing
