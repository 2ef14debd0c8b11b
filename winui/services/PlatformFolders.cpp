#include "winui/services/PlatformFolders.h"

#include <cstdlib>
#include <fstream>

#include "platform/os/FileStatus.h"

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

// One level made with mode 0700 where missing; it must be a folder of this user, not a link.
bool ensureOwnFolder(const std::string& path) {
  os::makeFolders(path, 0700);
  return os::isOwnFolder(path);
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
  // Missing levels are made with mode 0700, as the XDG rules ask.
  if (data.empty() || !os::makeFolders(data, 0700)) return {};
  const std::string vix = data + "/vix";
  const std::string common = vix + "/common";
  if (!ensureOwnFolder(vix) || !ensureOwnFolder(common)) return {};
  return common;
}

bool isNativeFolder(const std::string& pPath) {
  return !pPath.empty() && os::isFolder(pPath);
}

}  // namespace vix
