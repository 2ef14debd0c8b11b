#include "winui/services/PlatformFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace vix {

namespace {

std::string home() {
  const char* h = std::getenv("HOME");
  return h && *h == '/' ? std::string(h) : std::string();
}

std::string xdgOr(const char* variable, const char* belowHome) {
  if (const char* v = std::getenv(variable); v && *v == '/') return v;
  const std::string h = home();
  return h.empty() ? std::string() : h + belowHome;
}

// One value of user-dirs.dirs: "$HOME/..." or an absolute path in double quotes, with
// backslash escapes. Anything else does not count.
std::string userDirValue(const std::string& raw) {
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return {};
  std::string value;
  for (size_t i = 1; i + 1 < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
    value += raw[i];
  }
  if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
    const std::string h = home();
    return h.empty() ? std::string() : h + value.substr(5);
  }
  return value.rfind('/', 0) == 0 ? value : std::string();
}

bool ensureOwnFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Missing levels are made with mode 0700, as the XDG rules ask.
bool makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string level = path.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return isNativeFolder(path);
}

}  // namespace

std::string xdgConfigHome() {
  return xdgOr("XDG_CONFIG_HOME", "/.config");
}

std::string xdgDataHome() {
  return xdgOr("XDG_DATA_HOME", "/.local/share");
}

std::string xdgDesktopFolder() {
  const std::string config = xdgConfigHome();
  if (!config.empty()) {
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
      constexpr std::string_view key = "XDG_DESKTOP_DIR=";
      if (line.rfind(key, 0) != 0) continue;
      if (std::string value = userDirValue(line.substr(key.size())); !value.empty()) return value;
    }
  }
  const std::string h = home();
  return h.empty() ? std::string() : h + "/Desktop";
}

std::string commonDataFolder() {
  const std::string data = xdgDataHome();
  if (data.empty() || !makeFolders(data)) return {};
  const std::string vix = data + "/vix";
  const std::string common = vix + "/common";
  if (!ensureOwnFolder(vix) || !ensureOwnFolder(common)) return {};
  return common;
}

bool isNativeFolder(const std::string& pPath) {
  struct stat st {};
  return !pPath.empty() && ::stat(pPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vix
