#include "suite/osd/OSDRuntime.h"

#include <cstdlib>

#include "platform/os/FileStatus.h"
#include "platform/os/User.h"

namespace vix {

std::string osdRuntimeFolder() {
  const char* session = std::getenv("XDG_RUNTIME_DIR");
  if (session && session[0] == '/') return session;
  const std::string own = "/tmp/vix-runtime-" + std::to_string(os::userId());
  os::makeFolders(own, 0700);
  return os::isPrivateFolder(own) ? own : std::string();
}

std::string osdSocketPath() {
  const std::string folder = osdRuntimeFolder();
  if (folder.empty()) return {};
  return folder + "/vix-osd.socket";
}

}  // namespace vix
