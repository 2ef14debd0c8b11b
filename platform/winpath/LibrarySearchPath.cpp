#include "platform/winpath/LibrarySearchPath.h"

#include <algorithm>
#include <cstdlib>

#include "platform/os/FileStatus.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/SupportLibrary.h"
#include "platform/winpath/WinPath.h"

namespace vix::winpath {

namespace {

constexpr char kDefaultWindowsFolder[] = "/var/lib/vix/windows/";

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

// The Windows folder's native path, or empty when it cannot be named natively.
std::string resolveWindowsFolder() {
  const char* setting = std::getenv("VIX_WINROOT");
  if (!setting || !*setting) return kDefaultWindowsFolder;
  try {
    return withSlash(toNative(acceptPath(fromUtf8(setting))));
  } catch (const VixError&) {
    return {};  // an unmapped drive or a malformed drive map: no folder there
  }
}

}  // namespace

std::string nativeWindowsFolder() {
  return resolveWindowsFolder();
}

std::string nativeSystemFolder() {
  const char* setting = std::getenv("VIX_WINROOT");
  const Text root = setting && *setting ? acceptPath(fromUtf8(setting)) : fromUtf8(kDefaultWindowsFolder);
  if (resolveWindowsFolder().empty()) return {};
  Text separator = root.empty() || root.back() == u'\\' || root.back() == u'/' ? Text() : Text(u"\\");
  try {
    // The path layer finds "syswow64" and "SysWOW64" alike.
    const std::string wow = withSlash(toNative(root + separator + u"SysWOW64\\"));
    if (os::isFolder(wow)) return wow;
    return withSlash(toNative(root + separator + u"System32\\"));
  } catch (const VixError&) {
    return {};
  }
}

std::vector<std::string> librarySearchFolders() {
  std::vector<std::string> folders;
  for (std::string folder : {programFolder(), nativeSystemFolder(), nativeWindowsFolder()}) {
    folder = withSlash(std::move(folder));
    if (folder.empty() || folder.front() != '/') continue;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

std::string findLibrary(const std::string& fileName, const std::vector<std::string>& folders) {
  if (fileName.empty() || fileName.find('/') != std::string::npos) {
    raise(err::kBadFileName, "VIX", "Bad library name: " + fileName);
  }
  std::string looked;
  for (const std::string& entry : folders) {
    const std::string folder = withSlash(entry);
    if (folder.empty() || folder.front() != '/') continue;  // never relative to the current folder
    const std::string path = folder + fileName;
    if (os::isFile(path)) return path;
    looked += (looked.empty() ? "" : ", ") + folder;
  }
  raise(err::kFileNotFound, "VIX",
        "File not found: " + fileName + " (looked in " +
            (looked.empty() ? std::string("no folder") : looked) + ")");
}

std::string findLibrary(const std::string& fileName) {
  return findLibrary(fileName, librarySearchFolders());
}

}  // namespace vix::winpath
