#include "platform/winpath/LibrarySearchPath.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/os/FileStatus.h"
#include "platform/os/OwnerTrust.h"
#include "platform/os/ProgramPath.h"
#include "platform/os/User.h"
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

// Why a library in the program's own folder must not be loaded, empty when it may. That folder
// may be a cache that others share: there only the user's, root's or the program owner's
// files count, in folders nobody else can change.
std::string ownFolderDoubt(const std::string& pPath) {
  const auto owner = os::ownerOf(os::programPath());
  const auto fault = os::distrust(pPath, {}, owner ? *owner : os::userId());
  return fault ? fault->path + " " + fault->reason : std::string();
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
  const std::string own = withSlash(programFolder());
  std::string looked;
  std::string passedOver;
  for (const std::string& entry : folders) {
    const std::string folder = withSlash(entry);
    if (folder.empty() || folder.front() != '/') continue;  // never relative to the current folder
    const std::string path = folder + fileName;
    looked += (looked.empty() ? "" : ", ") + folder;
    if (!os::isFile(path)) continue;
    if (folder == own) {
      if (const std::string doubt = ownFolderDoubt(path); !doubt.empty()) {
        std::fprintf(stderr, "%s: %s is not loaded: %s\n", programName().c_str(), path.c_str(),
                     doubt.c_str());
        passedOver += "; passed over " + path + ": " + doubt;
        continue;
      }
    }
    return path;
  }
  raise(err::kFileNotFound, "VIX",
        "File not found: " + fileName + " (looked in " +
            (looked.empty() ? std::string("no folder") : looked) + passedOver + ")");
}

std::string findLibrary(const std::string& fileName) {
  return findLibrary(fileName, librarySearchFolders());
}

}  // namespace vix::winpath
