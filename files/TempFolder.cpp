#include "files/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

// A folder of this user that nobody else can enter or replace: made with mode 0700, or
// found as a real folder (not a link) owned by this user, whose mode is then narrowed.
bool ensurePrivate(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  return (st.st_mode & 077) == 0 || chmod(folder.c_str(), 0700) == 0;
}

bool isOwnFolder(const char* path) {
  struct stat st;
  return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

std::string privateFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string base = isOwnFolder(runtime) ? std::string(runtime) : std::string("/tmp");
  const std::string stable = base + "/vix-temp-" + std::to_string(geteuid());
  if (ensurePrivate(stable)) return stable;
  // The usual name is taken by something else: a fresh folder of a unique name serves
  // this process instead.
  static std::string fallback;
  struct stat st;
  if (fallback.rfind(stable + "-", 0) == 0 && lstat(fallback.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == geteuid()) {
    return fallback;
  }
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
