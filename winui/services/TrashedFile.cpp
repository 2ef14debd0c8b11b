#include "winui/services/TrashedFile.h"

#include <vector>

#include "platform/os/FileStatus.h"
#include "platform/os/User.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/FolderListing.h"
#include "winui/services/PercentDecoding.h"

namespace vix {

namespace {

std::string nameOf(const std::string& pPath) {
  const size_t slash = pPath.find_last_of('/');
  return slash == std::string::npos ? pPath : pPath.substr(slash + 1);
}

// The highest folder above `pFolder` that still lies on `pDevice`: where a mount's trash is.
std::string mountTopOf(const std::string& pFolder, uint64_t pDevice) {
  std::string top = pFolder;
  while (top != "/") {
    const std::string parent = os::parentFolder(top);
    if (os::deviceOf(parent, true) != pDevice) break;
    top = parent;
  }
  return top;
}

// The entry of "pTrash/files" with this identity; the trash usually keeps the original name
// and otherwise adds a number, so the name is tried before the folder is read.
std::optional<std::string> entryWithIdentity(const std::string& pTrash, const std::string& pName,
                                             const os::FileIdentity& pIdentity) {
  const std::string files = pTrash + "/files/";
  if (os::identityOf(files + pName, false) == pIdentity) return pName;
  try {
    for (const winpath::FolderEntry& entry : winpath::listFolder(files)) {
      if (os::identityOf(files + entry.name, false) == pIdentity) return entry.name;
    }
  } catch (const VixError&) {
    // No such trash.
  }
  return std::nullopt;
}

bool namesOriginal(const std::string& pPath, const std::string& pOriginal) {
  if (pPath == pOriginal) return true;
  // The same name in the same folder, reached another way (through a link to the folder).
  if (nameOf(pPath) != nameOf(pOriginal)) return false;
  const std::optional<os::FileIdentity> folder = os::identityOf(os::parentFolder(pPath), true);
  return folder && folder == os::identityOf(os::parentFolder(pOriginal), true);
}

}  // namespace

std::optional<TrashedFile> findTrashedFile(const std::string& pOriginal, const os::FileIdentity& pIdentity,
                                           const std::string& pDataHome) {
  const std::string name = nameOf(pOriginal);
  struct Candidate {
    std::string trash;
    std::string topdir;
  };
  std::vector<Candidate> candidates;
  if (!pDataHome.empty()) candidates.push_back({pDataHome + "/Trash", ""});
  const std::string top = mountTopOf(os::parentFolder(pOriginal), pIdentity.device);
  const std::string uid = std::to_string(os::userId());
  const std::string base = top == "/" ? "" : top;
  candidates.push_back({base + "/.Trash/" + uid, top});
  candidates.push_back({base + "/.Trash-" + uid, top});
  for (const Candidate& c : candidates) {
    if (const std::optional<std::string> entry = entryWithIdentity(c.trash, name, pIdentity)) {
      return TrashedFile{c.trash + "/files/" + *entry, c.trash + "/info/" + *entry + ".trashinfo", c.topdir};
    }
  }
  return std::nullopt;
}

bool trashInfoRestores(std::string_view pBytes, const std::string& pOriginal, const std::string& pTopdir) {
  std::optional<std::string> path;
  bool dated = false;
  bool first = true;
  bool inGroup = false;
  size_t start = 0;
  while (start < pBytes.size()) {
    size_t end = pBytes.find('\n', start);
    if (end == std::string_view::npos) end = pBytes.size();
    const std::string_view line = pBytes.substr(start, end - start);
    start = end + 1;
    if (first) {
      // The group comes first; every reader insists on it.
      if (line != "[Trash Info]") return false;
      first = false;
      inGroup = true;
      continue;
    }
    if (!line.empty() && line.front() == '[') inGroup = false;
    if (!inGroup) continue;
    if (line.substr(0, 5) == "Path=" && !path) {
      path = percentDecoded(line.substr(5));
      if (!path || path->empty()) return false;
    } else if (line.substr(0, 13) == "DeletionDate=") {
      dated = line.size() > 13;
    }
  }
  if (!path || !dated) return false;
  const std::string absolute =
      path->front() == '/' || pTopdir.empty() ? *path : (pTopdir == "/" ? "" : pTopdir) + "/" + *path;
  return absolute.front() == '/' && namesOriginal(absolute, pOriginal);
}

}  // namespace vix
