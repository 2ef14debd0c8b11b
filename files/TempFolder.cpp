#include "files/TempFolder.h"

#include <cstdlib>
#include <string>

#include "platform/os/FileStatus.h"
#include "platform/os/User.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

bool isOwnFolder(const char* path) {
  return path && path[0] == '/' && os::isOwnFolder(path, true);
}

std::string privateFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string base = isOwnFolder(runtime) ? std::string(runtime) : std::string("/tmp");
  const std::string stable = base + "/vix-temp-" + std::to_string(os::userId());
  if (os::makePrivateFolder(stable)) return stable;
  // The usual name is taken by something else: a fresh folder of a unique name serves
  // this process instead.
  static std::string fallback;
  if (fallback.rfind(stable + "-", 0) == 0 && os::isOwnFolder(fallback)) return fallback;
  std::string pattern = stable + "-XXXXXX";
  if (mkdtemp(pattern.data())) return fallback = pattern;
  return stable;  // nothing can be made; creating a file there will report the failure
}

Text withBackslash(Text folder) {
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  return folder;
}

}  // namespace

Text temporaryFolder() {
  for (const char* name : {"TEMP", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return withBackslash(winpath::acceptPath(fromUtf8(value)));
  }
  return withBackslash(winpath::toWindows(privateFolder()));
}

}  // namespace vix
