#include "winui/services/cls_APIFolder.h"

#include <cstdlib>

#include "corelib/cls_Registry.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringURL.h"
#include "files/TempFolder.h"
#include "files/cls_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "winui/services/PlatformFolders.h"

namespace vix {

namespace {

constexpr char16_t kShellFolders[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

// An existing native folder as Windows path text with its backslash, else the empty text.
Text platformFolder(const std::string& native) {
  if (!isNativeFolder(native)) return {};
  try {
    return STRING().URL().PATHNORM(winpath::toWindows(native));
  } catch (const VixError&) {
    return {};
  }
}

}  // namespace

cls_APIFolder& cls_API::FOLDER() {
  static cls_APIFolder part;
  return part;
}

Text cls_APIFolder::TEMP() {
  return temporaryFolder();
}

Text cls_APIFolder::hRegistryFolder(int32_t pHive, const Text& pPath) {
  // An administrator on this platform stores a native path ("/srv/x/"); the callers append
  // Windows names to the answer, so it is turned into Windows path text first.
  Text stored = REGISTRY().READ().STRINGVAL(pHive, pPath, Text(), 1000);
  try {
    stored = winpath::acceptPath(stored);
  } catch (const VixError&) {
    // not nameable as Windows text: used as stored
  }
  return STRING().URL().PATHNORM(stored);
}

Text cls_APIFolder::WINROOT() {
  Text folder;
  if (const char* setting = std::getenv("VIX_WINROOT"); setting && *setting) {
    folder = winpath::acceptPath(fromUtf8(setting));
  } else {
    folder = winpath::toWindows(kDefaultWindowsFolder);
  }
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  return folder;
}

Text cls_APIFolder::PROGRAMS() {
  return hRegistryFolder(HKEY_LOCAL_MACHINE,
                         u"Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesPath");
}

Text cls_APIFolder::DESKTOP() {
  const Text stored = hRegistryFolder(HKEY_CURRENT_USER, Text(kShellFolders) + u"Desktop");
  if (!stored.empty()) return stored;
  // Named also while it does not exist yet, as on a fresh account: a shortcut makes it.
  const std::string desktop = xdgDesktopFolder();
  if (desktop.empty()) return {};
  try {
    return STRING().URL().PATHNORM(winpath::toWindows(desktop));
  } catch (const VixError&) {
    return {};
  }
}

Text cls_APIFolder::SYSTEM() {
  const Text root = WINROOT();
  const Text wow = root + u"SysWOW64\\";
  return FILETOOL().ISPATH(wow) ? wow : root + u"System32\\";
}

Text cls_APIFolder::APPDATA() {
  const Text stored = hRegistryFolder(HKEY_CURRENT_USER, Text(kShellFolders) + u"AppData");
  return stored.empty() ? platformFolder(xdgConfigHome()) : stored;
}

Text cls_APIFolder::LOCALAPPDATA() {
  const Text stored = hRegistryFolder(HKEY_CURRENT_USER, Text(kShellFolders) + u"Local AppData");
  return stored.empty() ? platformFolder(xdgDataHome()) : stored;
}

Text cls_APIFolder::COMMONAPPDATA() {
  const Text stored = hRegistryFolder(HKEY_LOCAL_MACHINE, Text(kShellFolders) + u"Common AppData");
  return stored.empty() ? platformFolder(commonDataFolder()) : stored;
}

}  // namespace vix
