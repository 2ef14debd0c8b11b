/*
 * Opens a folder for the listing controls: the text is converted to a native path, checked to be a
 * folder, listed, and converted back so the shown path is spelt as the file system spells it.
 */
#include "platform/winpath/OpenFolder.h"

#include <sys/stat.h>

#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

namespace vix::winpath {

OpenFolder openFolder(TextView path) {
  OpenFolder folder;
  folder.native = toNative(path);
  while (folder.native.size() > 1 && folder.native.back() == '/') folder.native.pop_back();
  struct stat st;
  // stat follows links, so a link to a folder opens as that folder.
  if (::stat(folder.native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    raise(err::kPathNotFound, "WINPATH");
  }
  try {
    folder.entries = listFolder(folder.native);
  } catch (const VixError&) {
    // A folder that exists but cannot be listed also reports 76.
    raise(err::kPathNotFound, "WINPATH");
  }
  folder.path = toWindows(folder.native);
  return folder;
}

bool listedName(const std::string& nativeName) {
  return !nativeName.empty() && nativeName.front() != '.' && nativeName.find('\\') == std::string::npos;
}

Text startFolder() {
  try {
    return currentFolder();
  } catch (const VixError&) {
    // The drive root is used when the current folder has been removed.
    return u"Z:\\";
  }
}

}  // namespace vix::winpath
