/*
 * Chooses the runtime folder: XDG_RUNTIME_DIR when it is set, absolute and passes
 * privateFolderFault, otherwise /tmp/vix-runtime-<uid>, made with mode 0700 and checked the same
 * way. A refused XDG_RUNTIME_DIR is reported on standard error once per process, and when neither
 * folder serves, the result has no path and a fault naming both refusals.
 */
#include "suite/osd/OSDRuntime.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/os/FileStatus.h"
#include "platform/os/User.h"

namespace vix {

RuntimeFolder osdRuntime() {
  std::string refused;
  // An unset or empty variable goes straight to the fallback, with no message.
  if (const char* session = std::getenv("XDG_RUNTIME_DIR"); session && *session) {
    const std::string why = session[0] == '/' ? os::privateFolderFault(session) : "is no absolute path";
    if (why.empty()) return {session, {}};
    refused = std::string("XDG_RUNTIME_DIR ") + session + " " + why;
  }
  const std::string own = "/tmp/vix-runtime-" + std::to_string(os::userId());
  // Whatever makeFolders manages, the check on the next line decides whether the folder serves,
  // including when it already existed.
  os::makeFolders(own, 0700);
  const std::string why = os::privateFolderFault(own);
  // exchange sets the flag and returns its old value, so only the first caller prints, even across
  // threads.
  static std::atomic<bool> said{false};
  if (!refused.empty() && !said.exchange(true)) {
    std::fprintf(stderr, "%s; %s\n", refused.c_str(),
                 why.empty() ? ("the private folder " + own + " serves instead").c_str()
                             : ("and the private folder " + own + " " + why).c_str());
  }
  if (why.empty()) return {own, {}};
  return {{}, (refused.empty() ? std::string() : refused + "; ") + "the private folder " + own + " " + why};
}

std::string osdRuntimeFolder() {
  return osdRuntime().path;
}

std::string osdSocketPath() {
  return osdSocketPath(osdRuntime());
}

std::string osdSocketPath(const RuntimeFolder& pFolder) {
  return pFolder.path.empty() ? std::string() : pFolder.path + "/vix-osd.socket";
}

}  // namespace vix
