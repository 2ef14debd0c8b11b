/*
 * Chooses the folder for the OSD socket: XDG_RUNTIME_DIR when it is an absolute path, else a
 * per-user folder under /tmp that must pass hPrivateFolder; an empty result means no usable
 * folder.
 */
#include "suite/osd/mdl_OSDRuntime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vix {

namespace {

bool hPrivateFolder(const std::string& pPath) {
  struct stat info {};
  // lstat does not follow a symbolic link planted under the name, so such a link fails S_ISDIR.
  if (::lstat(pPath.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string osdRuntimeFolder() {
  const char* session = std::getenv("XDG_RUNTIME_DIR");
  if (session && session[0] == '/') return session;
  const std::string own = "/tmp/vix-runtime-" + std::to_string(::geteuid());
  // EEXIST is accepted so a folder from an earlier run is reused, but only after the ownership and
  // mode check.
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return hPrivateFolder(own) ? own : std::string();
}

std::string osdSocketPath() {
  const std::string folder = osdRuntimeFolder();
  if (folder.empty()) return {};
  return folder + "/vix-osd.socket";
}

}  // namespace vix
