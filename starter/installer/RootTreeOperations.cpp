#include "starter/installer/RootTreeOperations.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>

#include "files/FileWildcard.h"
#include "files/mdl_FileTool.h"
#include "platform/os/CopyFile.h"
#include "platform/os/FileStatus.h"
#include "platform/os/FileTools.h"
#include "platform/os/PathChange.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TemporaryBeside.h"
#include "platform/os/TreeCopy.h"
#include "platform/os/TreeWalk.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/WinPath.h"

namespace vix::starter {

struct RootTreeOperations::Listed {
  std::string native;  // below the listed folder, names separated by "/"
  Text name;           // the same as Windows path text, in the case found on disk
  bool link = false;   // a link of the medium judged to stay on it, read as the file it names
};

struct RootTreeOperations::Listing {
  std::vector<Listed> files;
  std::string failedFolder;  // the first folder that could not be listed; empty when none failed
  std::string exactName;     // the one name a pattern without wildcards spells; empty for others
  // Whether the target holds a path below the item's folder ("/" between the names) under
  // exactly that name; unset when there is no target to ask.
  std::function<bool(const std::string& pRelative)> targetHolds;
};

namespace {

constexpr char16_t kTitle[] = u"Fehler";

bool isAbsoluteRoot(const Text& pRoot) {
  if (pRoot.empty() || (pRoot.back() != u'\\' && pRoot.back() != u'/')) return false;
  if (winpath::isNative(pRoot)) return true;
  const char16_t drive = toUpper(pRoot[0]);
  return pRoot.size() >= 3 && drive >= u'A' && drive <= u'Z' && pRoot[1] == u':' &&
         (pRoot[2] == u'\\' || pRoot[2] == u'/');
}

Text folderPart(const Text& pPattern) {
  const size_t slash = pPattern.find_last_of(u"\\/");
  return slash == Text::npos ? Text() : pPattern.substr(0, slash + 1);
}

Text namePart(const Text& pPattern) {
  const size_t slash = pPattern.find_last_of(u"\\/");
  return slash == Text::npos ? pPattern : pPattern.substr(slash + 1);
}

// Native folder without the trailing "/" that a folder text's backslash leaves.
std::string nativeFolder(const Text& pFolder) {
  std::string native = winpath::toNative(pFolder);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

std::string join(const std::string& pFolder, const std::string& pName) {
  return pFolder == "/" ? "/" + pName : pFolder + "/" + pName;
}

// A native name with a backslash would name another file as Windows path text.
bool spellable(const std::string& pName) {
  return pName.find('\\') == std::string::npos;
}

// The three rules of the name filter on an upper-cased name.
bool droppedUpper(const Text& pUpper) {
  if (pUpper.empty()) return false;
  if (pUpper[0] == u'_' || pUpper.find(u"\\_") != Text::npos) return true;
  if (pUpper.size() >= 9 && pUpper.compare(pUpper.size() - 9, 9, u"THUMBS.DB") == 0) return true;
  return pUpper.find(u"PROJECTS\\") != Text::npos;
}

bool within(const std::string& pInner, const std::string& pOuter) {
  if (pOuter == "/") return true;
  return pInner == pOuter || (pInner.size() > pOuter.size() &&
                              pInner.compare(0, pOuter.size(), pOuter) == 0 && pInner[pOuter.size()] == '/');
}

// The names of a native path below a root ("" for the root itself).
std::vector<std::string> partsOf(const std::string& pRelative) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= pRelative.size();) {
    size_t end = pRelative.find('/', start);
    if (end == std::string::npos) end = pRelative.size();
    if (end > start) parts.push_back(pRelative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joinParts(const std::vector<std::string>& pParts, size_t pCount) {
  std::string joined;
  for (size_t i = 0; i < pCount && i < pParts.size(); ++i) joined += (i ? "/" : "") + pParts[i];
  return joined;
}

// The target side of a copy or a removal, walked from the target root without following a
// link: each folder opened relative to its parent and listed at most once, names found without
// regard to case, new folders made as a copy needs them with the mode of their counterpart on
// the medium, which they get once the operation is done (writable for their owner until then,
// so that a medium's read-only folders can be filled; a target folder left without its owner's
// write bit by an earlier run is opened up the same way and gets its mode back). A link where a
// folder or a file should be is never followed: the name is refused.
class TargetIndex {
 public:
  // pModeOf: the mode a new folder gets from the names of its path below the root.
  using ModeOf = std::function<mode_t(const std::vector<std::string>& pParts)>;

  TargetIndex(InstallerFileIO& prIO, const os::FolderTree& pTree, std::vector<std::string> pItem,
              ModeOf pModeOf)
      : io_(prIO), tree_(pTree), item_(std::move(pItem)), modeOf_(std::move(pModeOf)) {}

  struct Found {
    const os::TreeFolder* folder = nullptr;  // the open folder of the file; valid until the next resolve()
    std::string path;                        // native, for messages and the seam
    bool exists = false;
    std::string folderKey;
    Text key;             // upper-cased last name
    std::string name;     // the name on disk, or the one a new file gets
    std::string problem;  // why the name cannot be worked on; empty when it can
    bool link = false;    // the name is a symbolic link, which a copy replaces and a removal leaves
    std::vector<std::string> linkFolder;  // the names of a folder of the path that is a link
  };

  // pRelative: a file below the item's folder, "\" between the names.
  Found resolve(const Text& pRelative, bool pCreate) {
    std::vector<std::string> parts = item_;
    size_t start = 0;
    for (size_t slash = pRelative.find(u'\\'); slash != Text::npos; slash = pRelative.find(u'\\', start)) {
      parts.push_back(toUtf8(pRelative.substr(start, slash - start)));
      start = slash + 1;
    }
    const Text last = pRelative.substr(start);
    Found found;
    if (!openFolders(parts, pCreate, found.problem, found.linkFolder)) {
      found.path = nativeOf(parts, parts.size()) + "/" + toUtf8(last);
      return found;
    }
    const std::string key = joinParts(actual_, actual_.size());
    Index& index = indexOf(key);
    found.folder = &chain_.back();
    found.folderKey = key;
    found.key = upper(last);
    found.name = toUtf8(last);
    const auto hit = index.find(found.key);
    if (hit != index.end()) {
      if (hit->second.kind == os::NodeKind::file) {
        found.name = hit->second.name;
        found.exists = true;
      } else if (hit->second.kind == os::NodeKind::link) {
        found.name = hit->second.name;
        found.exists = true;
        found.link = true;
      } else if (hit->second.kind == os::NodeKind::other) {
        found.name = hit->second.name;
        found.problem = "no plain file stands where the file belongs";
      }
    }
    found.path = nativeOf(actual_, actual_.size()) + "/" + found.name;
    return found;
  }

  // A new file now stands where resolve() found none.
  void record(const Found& pFound) {
    Index& index = indexOf(pFound.folderKey);
    index.emplace(pFound.key, Entry{pFound.name, os::NodeKind::file});
  }

  // Removes the item's folder when it is empty, then each folder above it that has become
  // empty, up to but not including the target root; a mount point and a link stay.
  void removeEmptyFolders() {
    std::string problem;
    std::vector<std::string> link;
    if (!openFolders(item_, false, problem, link)) return;
    for (size_t level = chain_.size() - 1; level > 0; --level) {
      const os::TreeFolder& parent = chain_[level - 1];
      if (chain_[level].device() != parent.device()) break;
      if (os::FolderTree::remove(parent, actual_[level - 1], true) != 0) break;
    }
  }

 private:
  struct Entry {
    std::string name;
    os::NodeKind kind;
  };
  using Index = std::unordered_map<Text, Entry>;

  std::string nativeOf(const std::vector<std::string>& pParts, size_t pCount) const {
    const std::string below = joinParts(pParts, pCount);
    if (below.empty()) return tree_.root();
    return tree_.root() == "/" ? "/" + below : tree_.root() + "/" + below;
  }

  // Opens the folders of pParts from the root, reusing those of the last call that it shares.
  // pcLink: the names of the folder that is a link, when one stops the walk.
  bool openFolders(const std::vector<std::string>& pParts, bool pCreate, std::string& pcProblem,
                   std::vector<std::string>& pcLink) {
    if (chain_.empty()) {
      chain_.push_back(tree_.rootFolder());
      filling_.hold(chain_.back(), chain_.back().mode());
      actual_.clear();
      wanted_.clear();
    }
    size_t same = 0;
    while (same < wanted_.size() && same < pParts.size() && wanted_[same] == pParts[same]) ++same;
    chain_.resize(same + 1);
    actual_.resize(same);
    wanted_.resize(same);
    for (size_t i = same; i < pParts.size(); ++i) {
      const std::string key = joinParts(actual_, actual_.size());
      Index& index = indexOf(key);
      const Text wanted = upper(fromUtf8(pParts[i]));
      const auto hit = index.find(wanted);
      std::optional<os::TreeFolder> next;
      std::string name = pParts[i];
      if (hit == index.end()) {
        if (!pCreate) return false;
        std::vector<std::string> path = actual_;
        path.push_back(name);
        const mode_t mode = modeOf_(path);
        next = os::FolderTree::makeChild(chain_.back(), name, os::FillingFolders::whileFilled(mode));
        if (!next) {
          pcProblem = standardDescription(os::fileErrorNumber(errno)) + ": " + nativeOf(path, path.size());
          return false;
        }
        filling_.hold(*next, mode);
        index.emplace(wanted, Entry{name, os::NodeKind::folder});
        folders_.emplace(joinParts(path, path.size()), Index());
      } else {
        name = hit->second.name;
        std::vector<std::string> path = actual_;
        path.push_back(name);
        if (hit->second.kind == os::NodeKind::link) {
          pcProblem = nativeOf(path, path.size()) +
                      " is a symbolic link where a folder belongs, which the installer never follows";
          pcLink = path;
          return false;
        }
        if (hit->second.kind != os::NodeKind::folder) {
          pcProblem = nativeOf(path, path.size()) + " is no folder";
          return false;
        }
        next = os::FolderTree::openChild(chain_.back(), name);
        if (!next) {
          pcProblem = standardDescription(os::fileErrorNumber(errno)) + ": " + nativeOf(path, path.size());
          return false;
        }
        // A folder that has its mode already keeps it.
        filling_.hold(*next, next->mode());
      }
      chain_.push_back(std::move(*next));
      actual_.push_back(name);
      wanted_.push_back(pParts[i]);
    }
    return true;
  }

  Index& indexOf(const std::string& pKey) {
    const auto known = folders_.find(pKey);
    if (known != folders_.end()) return known->second;
    Index& index = folders_[pKey];
    // Only the open end of the chain is ever listed: the folder of that key.
    std::vector<os::TreeNode> entries;
    const std::string native = nativeOf(actual_, actual_.size());
    try {
      entries = io_.listFolder(chain_.back(), native);
    } catch (const VixError&) {
      // An unreadable target folder holds nothing that can be found: its files count as missing.
    }
    index.reserve(entries.size());
    for (os::TreeNode& entry : entries) {
      if (!spellable(entry.name)) continue;
      if (entry.kind == os::NodeKind::file && RootTreeOperations::isTemporary(entry.name)) {
        RootTreeOperations::hRemoveLeftover(chain_.back().entryPath(entry.name));
        continue;
      }
      // The first of two names that differ only in case is the one Windows would find.
      Text key = upper(fromUtf8(entry.name));
      index.emplace(std::move(key), Entry{std::move(entry.name), entry.kind});
    }
    return index;
  }

  InstallerFileIO& io_;
  const os::FolderTree& tree_;
  std::vector<std::string> item_;
  ModeOf modeOf_;
  std::vector<os::TreeFolder> chain_;  // the root and the folders opened below it
  std::vector<std::string> actual_;    // their names on disk
  std::vector<std::string> wanted_;    // the names they were asked for by
  std::unordered_map<std::string, Index> folders_;
  // Every folder of the target opened or made, writable for its owner while it is filled.
  os::FillingFolders filling_;
};

// A file error that names the file as the suite names it (Windows path text).
[[noreturn]] void raiseFileErrorAt(int pErrnum, const Text& pFile) {
  const int32_t number = os::fileErrorNumber(pErrnum);
  raise(number, "FILE", standardDescription(number) + ": " + toUtf8(pFile));
}

Text copyBoxText(const Text& pSource, const Text& pTarget, const std::string& pWhy) {
  return u"Beim Versuch die Datei '" + pSource + u"' nach '" + pTarget +
         u"' zu kopieren ist ein Fehler aufgetreten: " + fromUtf8(pWhy);
}

Text removeBoxText(const Text& pTarget, const std::string& pWhy) {
  return u"Beim Versuch die Datei '" + pTarget + u"' zu entfernen ist ein Fehler aufgetreten: " +
         fromUtf8(pWhy);
}

// The native folders of an item below both roots, or why the roots cannot be worked on.
struct ItemFolders {
  std::string source;
  std::string target;
  std::string sourceRoot;
  std::string targetRoot;
  std::string sourceItem;  // the item's folder below the source root, "/" between the names
  std::string targetItem;  // the same below the target root
  std::string problem;
  // The target root names no folder that can exist here (a drive letter that is not mapped):
  // its files are missing; the source folder is set.
  bool targetUnreachable = false;
};

// pFolder below pRoot as names separated by "/"; empty when it does not lie below it.
std::optional<std::string> belowRoot(const std::string& pFolder, const std::string& pRoot) {
  if (pFolder == pRoot) return std::string();
  if (!within(pFolder, pRoot)) return std::nullopt;
  return pFolder.substr(pRoot == "/" ? 1 : pRoot.size() + 1);
}

ItemFolders itemFolders(const Text& pSourceRoot, const Text& pTargetRoot, const Text& pFolder) {
  ItemFolders folders;
  if (!isAbsoluteRoot(pSourceRoot)) {
    folders.problem = "Invalid source folder '" + toUtf8(pSourceRoot) + "'";
  } else if (!isAbsoluteRoot(pTargetRoot)) {
    folders.problem = "Invalid target folder '" + toUtf8(pTargetRoot) + "'";
  } else if (RootTreeOperations::rootsOverlap(pSourceRoot, pTargetRoot)) {
    folders.problem = "Source and target are the same folder or lie inside each other";
  } else {
    try {
      folders.source = nativeFolder(pSourceRoot + pFolder);
      folders.sourceRoot = nativeFolder(pSourceRoot);
    } catch (const VixError& error) {
      folders.problem = error.description();
      return folders;
    }
    const std::optional<std::string> sourceItem = belowRoot(folders.source, folders.sourceRoot);
    if (!sourceItem) {
      folders.problem =
          "The folder " + folders.source + " does not lie below the source " + folders.sourceRoot;
      return folders;
    }
    folders.sourceItem = *sourceItem;
    try {
      folders.target = nativeFolder(pTargetRoot + pFolder);
      folders.targetRoot = nativeFolder(pTargetRoot);
    } catch (const VixError& error) {
      folders.problem = error.description();
      folders.targetUnreachable = true;
      return folders;
    }
    const std::optional<std::string> targetItem = belowRoot(folders.target, folders.targetRoot);
    if (!targetItem) {
      folders.problem =
          "The folder " + folders.target + " does not lie below the target " + folders.targetRoot;
      return folders;
    }
    folders.targetItem = *targetItem;
  }
  return folders;
}

// A root's tree, or none when the root is no folder that can be opened.
std::unique_ptr<os::FolderTree> treeOf(const std::string& pRoot) {
  if (pRoot.empty()) return nullptr;
  try {
    return std::make_unique<os::FolderTree>(pRoot);
  } catch (const VixError&) {
    return nullptr;
  }
}

// An entry of a medium folder that the walk takes, before twins in letter case are settled.
struct WalkEntry {
  std::string name;  // native; emptied when a twin is kept in its place
  Text text;
  Text key;  // upper-cased; only the medium's twins are settled
  bool folder;
  bool link;
};

struct Twin {
  Text name;  // passed over, with "\\" after a folder's name
  Text kept;  // the name it clashes with, which is taken
};

// Names that differ only in letter case are one name in the target, so one of them is taken:
// the one that the pattern spells exactly, else the one the target already holds under exactly
// its name, else the first in byte order ("A.TXT" before "a.txt"), whatever order the folder
// lists them in. The others are emptied in prEntries and returned, in byte order, with the name
// they clash with.
std::vector<Twin> settleTwins(std::vector<WalkEntry>& prEntries, const std::string& pExact,
                              const std::function<bool(const std::string& pName)>& pHeld) {
  const auto better = [&](const WalkEntry& pA, const WalkEntry& pB) {
    if (!pExact.empty() && (pA.name == pExact) != (pB.name == pExact)) return pA.name == pExact;
    const bool heldA = pHeld(pA.name), heldB = pHeld(pB.name);
    if (heldA != heldB) return heldA;
    return pA.name < pB.name;
  };
  std::unordered_map<Text, size_t> best;
  std::vector<size_t> others;
  for (size_t i = 0; i < prEntries.size(); ++i) {
    const auto [at, added] = best.emplace(prEntries[i].key, i);
    if (added) continue;
    if (better(prEntries[i], prEntries[at->second])) {
      others.push_back(at->second);
      at->second = i;
    } else {
      others.push_back(i);
    }
  }
  std::sort(others.begin(), others.end(),
            [&](size_t pA, size_t pB) { return prEntries[pA].name < prEntries[pB].name; });
  std::vector<Twin> twins;
  for (const size_t i : others) {
    const WalkEntry& kept = prEntries[best.at(prEntries[i].key)];
    twins.push_back(
        {prEntries[i].text + (prEntries[i].folder ? u"\\" : u""), kept.text + (kept.folder ? u"\\" : u"")});
  }
  for (const size_t i : others) prEntries[i].name.clear();
  return twins;
}

// Control characters and bytes that are no UTF-8 as "\x.." escapes, so a report line stays
// one line of UTF-8 and two such names stay apart in it.
std::string printable(const std::string& pText) {
  std::string shown;
  for (const char c : shownUtf8(fromUtf8(pText))) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

// Whether pTree holds pRelative below pItem under exactly that name, folders and all; a link
// counts as held and is never followed.
bool holdsExactly(const os::FolderTree* pTree, const std::string& pItem, const std::string& pRelative) {
  if (!pTree) return false;
  const std::string path = pItem.empty() ? pRelative : pItem + "/" + pRelative;
  const size_t slash = path.find_last_of('/');
  std::string problem;
  const std::optional<os::TreeFolder> folder =
      pTree->openPath(slash == std::string::npos ? std::string() : path.substr(0, slash), false, problem);
  return folder && pTree->status(*folder, path.substr(slash == std::string::npos ? 0 : slash + 1), false);
}

// The Windows path text of a folder given by its names below a root.
Text folderText(const Text& pRoot, const std::vector<std::string>& pParts) {
  Text text = pRoot;
  for (const std::string& part : pParts) text += fromUtf8(part) + u"\\";
  return text;
}

std::string mediumWords(std::string pProblem) {
  const std::string tree = "out of the tree";
  const size_t at = pProblem.find(tree);
  if (at != std::string::npos) pProblem.replace(at, tree.size(), "off the medium");
  return pProblem;
}

}  // namespace

RootTreeOperations::RootTreeOperations(InstallerRoots& prRoots, PumpCallback pPump,
                                       MessageBoxCallback pMessageBox)
    : roots_(prRoots),
      pump_(std::move(pPump)),
      messageBox_(std::move(pMessageBox)),
      io_(&defaultInstallerFileIO()),
      umask_(os::processUmask()) {}

void RootTreeOperations::hPump() {
  if (pump_) {
    pump_();
  } else {
    pumpEvents();
  }
}

int32_t RootTreeOperations::hAnswer(const Text& pText) {
  if (!messageBox_) return kAbort;
  const int32_t answer = messageBox_(pText, kTitle, kErrorStyle);
  return answer == kRetry || answer == kIgnore ? answer : kAbort;
}

void RootTreeOperations::hPassOver(const std::string& pWhat, const std::string& pWhy) {
  hReport("passed over " + printable(pWhat) + ": " + printable(pWhy));
}

void RootTreeOperations::hPassOverLinkFolder(const Text& pFolder, const char* pDone) {
  hPassOver(toUtf8(pFolder), std::string("a symbolic link where a folder belongs, which the installer never "
                                         "follows: nothing below it is ") +
                                 pDone);
}

void RootTreeOperations::hReport(const std::string& pLine) {
  // The comparison and the copy list the same names: each is named once.
  if (!reported_.insert(pLine).second) return;
  report_.push_back(fromUtf8(pLine));
  if (reportTo_) reportTo_(report_.back());
}

RootTreeOperations::Listing RootTreeOperations::hList(const os::FolderTree* pTree, const std::string& pItem,
                                                      const Text& pItemText, const Text& pNamePattern,
                                                      bool pRecurse, bool pMedium,
                                                      const TargetHolds& pTargetHolds) {
  Listing listing;
  if (!pTree) return listing;
  std::string problem;
  std::optional<os::TreeFolder> folder = pTree->openPath(pItem, pMedium, problem);
  const std::string native = pItem.empty() ? pTree->root() : join(pTree->root(), pItem);
  if (!folder) {
    // A folder that is not there (or, on the target, a link in its place) holds no file; a
    // link of the medium that may not be followed is named in the report.
    if (pMedium && errno == ELOOP) hPassOver(toUtf8(pItemText), mediumWords(problem));
    if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP && listing.failedFolder.empty())
      listing.failedFolder = native;
    return listing;
  }
  if (pMedium) hItemTwins(*pTree, pItem);
  if (pMedium) listing.targetHolds = pTargetHolds;
  const FileWildcard pattern(pNamePattern);
  if (!FileWildcard::hasWildcards(pNamePattern)) listing.exactName = toUtf8(pNamePattern);
  hWalk(*pTree, *folder, native, std::string(), pItemText, Text(), pattern, pRecurse, pMedium, listing);
  return listing;
}

void RootTreeOperations::hItemTwins(const os::FolderTree& pTree, const std::string& pItem) {
  // The item's folders were found by the path rule, which takes an exact name first; a twin in
  // letter case beside one of them is named once, as a twin inside the item is.
  if (!twinsChecked_.insert(pItem).second) return;
  const std::vector<std::string> parts = partsOf(pItem);
  Text above = roots_.sourceRoot();
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string problem;
    const std::string parent = joinParts(parts, i);
    const std::optional<os::TreeFolder> folder = pTree.openPath(parent, true, problem);
    if (!folder) return;
    std::vector<os::TreeNode> entries;
    try {
      entries = io_->listFolder(*folder, parent.empty() ? pTree.root() : join(pTree.root(), parent));
    } catch (const VixError&) {
      return;
    }
    const Text name = fromUtf8(parts[i]);
    const Text key = upper(name);
    std::vector<std::string> twins;
    for (const os::TreeNode& entry : entries) {
      if (entry.name != parts[i] && spellable(entry.name) && upper(fromUtf8(entry.name)) == key)
        twins.push_back(entry.name);
    }
    std::sort(twins.begin(), twins.end());
    for (const std::string& twin : twins) {
      hPassOver(toUtf8(above + fromUtf8(twin)) + "\\",
                "differs from " + toUtf8(above + name) +
                    "\\ only in letter case, which the target does not tell apart; that one is installed");
    }
    above += name + u"\\";
  }
}

void RootTreeOperations::hWalk(const os::FolderTree& pTree, const os::TreeFolder& pFolder,
                               const std::string& pNativeFolder, const std::string& pNative,
                               const Text& pItemText, const Text& pName, const FileWildcard& pPattern,
                               bool pRecurse, bool pMedium, Listing& prListing) {
  std::vector<os::TreeNode> entries;
  try {
    entries = io_->listFolder(pFolder, pNativeFolder);
  } catch (const VixError&) {
    if (prListing.failedFolder.empty()) prListing.failedFolder = pNativeFolder;
    return;
  }
  hPump();
  struct Sub {
    std::string name;
    bool link;
  };
  std::vector<WalkEntry> taken;
  for (const os::TreeNode& entry : entries) {
    if (!spellable(entry.name)) {
      if (pMedium)
        hPassOver(join(pNativeFolder, entry.name), "a name with \"\\\", which the target cannot hold");
      continue;
    }
    const Text name = fromUtf8(entry.name);
    const bool matches = pPattern.matchesAll() || pPattern.matches(name);
    os::NodeKind kind = entry.kind;
    bool link = false;
    if (kind == os::NodeKind::link) {
      // The target's links are none of its files or folders; the medium's are judged, but
      // only those that the walk would take.
      if (!pMedium || !(matches || pRecurse)) continue;
      const os::LinkJudgement judgement = pTree.judge(pFolder, entry.name);
      const std::string problem = os::linkProblem(judgement);
      if (!problem.empty()) {
        hPassOver(toUtf8(pItemText + pName + name), mediumWords(problem));
        continue;
      }
      kind = judgement.kind;
      link = true;
      if (kind == os::NodeKind::folder && !pRecurse) continue;
    }
    if (kind == os::NodeKind::folder) {
      if (pRecurse) taken.push_back({entry.name, name, pMedium ? upper(name) : Text(), true, link});
      continue;
    }
    if (!matches) continue;
    if (kind == os::NodeKind::other) {
      if (pMedium)
        hPassOver(toUtf8(pItemText + pName + name), "a FIFO, socket or device node, which is never opened");
      continue;
    }
    if (isTemporary(entry.name)) continue;
    taken.push_back({entry.name, name, pMedium ? upper(name) : Text(), false, link});
  }
  if (pMedium) {
    const auto held = [&](const std::string& pEntry) {
      return prListing.targetHolds &&
             prListing.targetHolds(pNative.empty() ? pEntry : pNative + "/" + pEntry);
    };
    for (const Twin& twin : settleTwins(taken, prListing.exactName, held)) {
      if (droppedUpper(upper(pName + twin.name))) continue;
      hPassOver(toUtf8(pItemText + pName + twin.name),
                "differs from " + toUtf8(pItemText + pName + twin.kept) +
                    " only in letter case, which the target does not tell apart; that one is installed");
    }
  }
  std::vector<Sub> folders;
  for (WalkEntry& item : taken) {
    if (item.name.empty()) continue;
    if (item.folder) {
      folders.push_back({std::move(item.name), item.link});
    } else {
      prListing.files.push_back(
          {pNative.empty() ? item.name : pNative + "/" + item.name, pName + item.text, item.link});
    }
  }
  if (!pRecurse) return;
  for (const Sub& sub : folders) {
    std::optional<os::TreeFolder> child =
        sub.link ? pTree.enterLink(pFolder, sub.name) : os::FolderTree::openChild(pFolder, sub.name);
    const Text name = pName + fromUtf8(sub.name) + u"\\";
    if (!child) {
      if (errno == ELOOP) {
        if (pMedium) hPassOver(toUtf8(pItemText + name), "a folder that holds itself, which would never end");
      } else if (prListing.failedFolder.empty()) {
        prListing.failedFolder = join(pNativeFolder, sub.name);
      }
      continue;
    }
    hWalk(pTree, *child, join(pNativeFolder, sub.name), pNative.empty() ? sub.name : pNative + "/" + sub.name,
          pItemText, name, pPattern, true, pMedium, prListing);
  }
}

int32_t RootTreeOperations::hCheckFolder(const Text& pFolder) {
  const ItemFolders folders = itemFolders(roots_.sourceRoot(), roots_.targetRoot(), pFolder);
  if (!folders.problem.empty() && !folders.targetUnreachable) return kNotInSource;
  const std::unique_ptr<os::FolderTree> source = treeOf(folders.sourceRoot);
  std::string problem;
  if (!source || !source->openPath(folders.sourceItem, true, problem)) {
    // An item folder that is a link which may not be followed is passed over with its line.
    if (source && errno == ELOOP) hPassOver(toUtf8(roots_.sourceRoot() + pFolder), mediumWords(problem));
    return kNotInSource;
  }
  if (folders.targetUnreachable) return kNotInstalled;
  const std::unique_ptr<os::FolderTree> target = treeOf(folders.targetRoot);
  if (!target || !target->openPath(folders.targetItem, false, problem)) return kNotInstalled;
  return hCheckFiles(pFolder + u"*.*", true);
}

int32_t RootTreeOperations::hCheckFiles(const Text& pPattern, bool pRecurse) {
  const Text folder = folderPart(pPattern);
  const ItemFolders folders = itemFolders(roots_.sourceRoot(), roots_.targetRoot(), folder);
  if (!folders.problem.empty() && !folders.targetUnreachable) return kNotInSource;
  const Text name = namePart(pPattern);
  const std::unique_ptr<os::FolderTree> sourceTree = treeOf(folders.sourceRoot);
  const std::unique_ptr<os::FolderTree> targetTree =
      folders.targetUnreachable ? nullptr : treeOf(folders.targetRoot);
  const Listing source = hList(sourceTree.get(), folders.sourceItem, roots_.sourceRoot() + folder, name,
                               pRecurse, true, [&](const std::string& pRelative) {
                                 return holdsExactly(targetTree.get(), folders.targetItem, pRelative);
                               });
  if (source.files.empty()) return kNotInSource;
  if (folders.targetUnreachable) return kNotInstalled;
  // Only names of the source are looked up, so the target's subfolders are listed only when the
  // source's are.
  const Text targetText = roots_.targetRoot() + folder;
  const Listing target = hList(targetTree.get(), folders.targetItem, targetText, name, pRecurse, false);
  // The target counts as empty only when not even its subfolders hold a matching file.
  if (target.files.empty() &&
      (pRecurse || hList(targetTree.get(), folders.targetItem, targetText, name, true, false).files.empty()))
    return kNotInstalled;

  std::unordered_map<Text, size_t> targetNames;
  targetNames.reserve(target.files.size());
  for (size_t i = 0; i < target.files.size(); ++i) {
    Text key = upper(target.files[i].name);
    if (!droppedUpper(key)) targetNames.emplace(std::move(key), i);
  }
  os::FolderTimes sourceTimes(sourceTree.get(), folders.sourceItem, true);
  os::FolderTimes targetTimes(targetTree.get(), folders.targetItem, false);
  for (const Listed& file : source.files) {
    const Text key = upper(file.name);
    if (droppedUpper(key)) continue;
    const auto hit = targetNames.find(key);
    if (hit == targetNames.end()) return kUpdatePossible;
    // A source file gone since the listing is one the source no longer has; a target copy
    // that cannot be read is missing.
    const std::optional<int64_t> sourceTime = sourceTimes.modified(file.native);
    if (!sourceTime) continue;
    const std::optional<int64_t> targetTime = targetTimes.modified(target.files[hit->second].native);
    if (!targetTime || *sourceTime - *targetTime > kTolerance) return kUpdatePossible;
  }
  return kInstalled;
}

int32_t RootTreeOperations::hResultCombine(int32_t pR1, int32_t pR2) {
  if (pR1 == kNoResult) return pR2;
  if (pR1 == pR2 || pR2 == kNotInSource) return pR1;
  return kUpdatePossible;
}

bool RootTreeOperations::hFilesCopy(const Text& pPattern, bool pRecurse) {
  const Text sourceRoot = roots_.sourceRoot(), targetRoot = roots_.targetRoot();
  const Text folder = folderPart(pPattern);
  // A failure before the first file names the item on both sides.
  const Text sourceItem = sourceRoot + pPattern, targetItem = targetRoot + pPattern;
  ItemFolders folders;
  for (;;) {
    folders = itemFolders(sourceRoot, targetRoot, folder);
    if (folders.problem.empty()) break;
    const int32_t answer = hAnswer(copyBoxText(sourceItem, targetItem, folders.problem));
    if (answer == kAbort) return false;
    if (answer == kIgnore) return true;
  }
  const std::unique_ptr<os::FolderTree> sourceTree = treeOf(folders.sourceRoot);
  const Text sourceFolder = sourceRoot + folder, targetFolder = targetRoot + folder;
  // Of twins in letter case the one the target holds already is taken, as the comparison does.
  const std::unique_ptr<os::FolderTree> heldTree = treeOf(folders.targetRoot);
  const auto held = [&](const std::string& pRelative) {
    return holdsExactly(heldTree.get(), folders.targetItem, pRelative);
  };
  Listing listing;
  for (;;) {
    listing =
        hList(sourceTree.get(), folders.sourceItem, sourceFolder, namePart(pPattern), pRecurse, true, held);
    if (listing.failedFolder.empty()) break;
    const int32_t answer =
        hAnswer(copyBoxText(sourceItem, targetItem, "Can't list folder " + listing.failedFolder));
    if (answer == kAbort) return false;
    if (answer == kIgnore) break;
  }
  std::erase_if(listing.files, [](const Listed& pFile) { return droppedUpper(upper(pFile.name)); });
  if (listing.files.empty()) return true;
  std::unique_ptr<os::FolderTree> targetTree;
  for (;;) {
    // The target root is the user's choice and is made as named; below it nothing is followed.
    os::makeFolders(folders.targetRoot);
    targetTree = treeOf(folders.targetRoot);
    if (targetTree) break;
    const int32_t answer = hAnswer(copyBoxText(
        sourceItem, targetItem, standardDescription(os::fileErrorNumber(errno)) + ": " + folders.targetRoot));
    if (answer == kAbort) return false;
    if (answer == kIgnore) return true;
  }

  // A new folder of the target gets the mode of the same folder on the medium.
  const mode_t fallback = 0777;
  const os::FolderTree* medium = sourceTree.get();
  TargetIndex index(
      *io_, *targetTree, partsOf(folders.targetItem), [&](const std::vector<std::string>& pParts) {
        std::string problem;
        const std::optional<os::TreeFolder> counterpart =
            medium ? medium->openPath(joinParts(pParts, pParts.size()), true, problem) : std::nullopt;
        return (counterpart ? counterpart->mode() & 0777 : fallback) & ~umask_;
      });
  const int64_t resolution = io_->timeResolution(folders.target);
  os::FolderTimes sourceTimes(medium, folders.sourceItem, true);
  std::optional<os::OpenPathCache> sourceFolders;
  if (medium) sourceFolders.emplace(*medium, true);
  for (const Listed& file : listing.files) {
    const Text sourceText = sourceFolder + file.name, targetText = targetFolder + file.name;
    TargetIndex::Found found;
    for (;;) {
      found = index.resolve(file.name, true);
      if (found.problem.empty() || !found.linkFolder.empty()) break;
      const int32_t answer = hAnswer(copyBoxText(sourceText, targetText, found.problem + ": " + found.path));
      if (answer == kAbort) return false;
      if (answer == kIgnore) break;
    }
    if (!found.linkFolder.empty()) {
      hPassOverLinkFolder(folderText(targetRoot, found.linkFolder), "installed");
      continue;
    }
    if (!found.problem.empty()) continue;
    if (found.exists) {
      const std::optional<int64_t> sourceTime = sourceTimes.modified(file.native);
      const std::optional<struct stat> target = targetTree->status(*found.folder, found.name, false);
      if (sourceTime && target && S_ISREG(target->st_mode) &&
          *sourceTime - target->st_mtim.tv_sec < resolution)
        continue;
    }
    const std::string sourcePart = file.native;
    const Opener open = [&, sourcePart, link = file.link]() {
      const size_t slash = sourcePart.find_last_of('/');
      const std::string sub = slash == std::string::npos ? std::string() : sourcePart.substr(0, slash);
      const std::string leaf = sourcePart.substr(slash == std::string::npos ? 0 : slash + 1);
      std::string problem;
      const std::string path = folders.sourceItem.empty() ? sub
                               : sub.empty()              ? folders.sourceItem
                                                          : folders.sourceItem + "/" + sub;
      const os::TreeFolder* holder = sourceFolders ? sourceFolders->open(path, problem) : nullptr;
      if (!holder) raiseFileErrorAt(ENOENT, sourceText);
      struct stat status {};
      os::UniqueFd fd = medium->openFile(*holder, leaf, link, status);
      if (!fd) raiseFileErrorAt(errno == EINVAL ? EISDIR : errno, sourceText);
      return os::copySourceOf(std::move(fd), status);
    };
    bool copied = false;
    if (!hCopyNative(open, found.folder->entryPath(found.name), found.exists, sourceText, targetText, copied))
      return false;
    if (copied && !found.exists) index.record(found);
    // The rename put the file in the link's place; what the link named was never opened.
    if (copied && found.link)
      hReport("replaced the symbolic link " + printable(toUtf8(targetText)) +
              " with the file; what it named is unchanged");
  }
  return true;
}

bool RootTreeOperations::hCopyFile(const Text& pSource, const Text& pTarget) {
  std::string source, target;
  for (;;) {
    try {
      source = winpath::toNative(pSource);
      target = winpath::toNative(pTarget);
      break;
    } catch (const VixError& error) {
      const int32_t answer = hAnswer(copyBoxText(pSource, pTarget, error.description()));
      if (answer == kAbort) return false;
      if (answer == kIgnore) return true;
    }
  }
  const Opener open = [&] { return os::openCopySource(source, toUtf8(pSource)); };
  bool copied = false;
  return hCopyNative(open, target, os::exists(target), pSource, pTarget, copied);
}

bool RootTreeOperations::hCopyNative(const Opener& pOpen, const std::string& pTarget, bool pReplacing,
                                     const Text& pSourceText, const Text& pTargetText, bool& pcCopied) {
  pcCopied = false;
  for (;;) {
    try {
      hCopyOnce(pOpen, pTarget, pReplacing, pSourceText, pTargetText);
      ++copied_;
      pcCopied = true;
      return true;
    } catch (const VixError& error) {
      const int32_t answer = hAnswer(copyBoxText(pSourceText, pTargetText, error.description()));
      if (answer == kAbort) return false;
      if (answer == kIgnore) return true;
    }
  }
}

void RootTreeOperations::hCopyOnce(const Opener& pOpen, const std::string& pTarget, bool pReplacing,
                                   const Text& pSourceText, const Text& pTargetText) {
  const os::CopySource source = pOpen();
  const bool replacing = pReplacing;

  // The copy takes the target's name only once it is whole. A new file is written as an
  // anonymous file of the target's folder, which nothing can see and which vanishes with the
  // process if it is killed, and is then linked to its name (which fails, and replaces nothing,
  // if that name has appeared meanwhile). A file that replaces another, or one on a file system
  // without anonymous files, is written under a hidden name of its own (temporaryName), locked
  // while it is written, so that a leftover of a killed run is told from the copy of a run
  // under way, and renamed over the target. Every time of the copy is the source's last write;
  // the creation time lives where the file tools keep it. Errors name the target as the suite
  // names it.
  os::ReplaceOptions options;
  options.newFileMode = 0600;
  options.temporaryName = [](const std::string& pFile, uint64_t pRandom) {
    return pFile.substr(0, pFile.find_last_of('/') + 1) + RootTreeOperations::temporaryName(pRandom);
  };
  options.anonymous = !replacing;
  options.sweepFolder = false;  // the listing of the folder has swept it
  // What the medium gave the file, less what the umask takes away, as a copy by hand would get.
  options.mode = source.mode & 0777 & ~umask_;
  options.times = source.modified;
  options.expectedSize = source.size;
  options.sync = replacing ? os::ReplaceOptions::Sync::file : os::ReplaceOptions::Sync::none;
  options.writebackSteps = false;
  options.finish = [&source](int pFd) {
    const std::string creation = std::to_string(static_cast<int64_t>(source.modified.tv_sec));
    os::setExtendedAttribute(pFd, mdl_FileTool::kCreationAttribute, creation);
  };
  options.nameInErrors = toUtf8(pTargetText);
  os::ReplacingFile copy(pTarget, std::move(options));
  int64_t total = 0;
  // The bytes go from file to file inside the kernel, a chunk at a time; where that cannot be
  // done (another kind of file system, a fault), through the buffer from where the copy stands.
  bool inKernel = true;
  for (;;) {
    if (inKernel) {
      const ssize_t moved = io_->copyRange(source.fd.get(), copy.fd(), kChunk);
      if (moved > 0) {
        total += moved;
        hPump();
        continue;
      }
      if (moved == 0) break;
      if (errno == EINTR) continue;
      inKernel = false;
    }
    if (buffer_.size() < kChunk) buffer_.resize(kChunk);
    const ssize_t got = io_->read(source.fd.get(), buffer_.data(), kChunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseFileErrorAt(errno, pSourceText);
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = io_->write(copy.fd(), buffer_.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        raiseFileErrorAt(errno, pTargetText);
      }
      if (put == 0) raiseFileErrorAt(ENOSPC, pTargetText);
      done += put;
    }
    total += got;
    hPump();
  }
  if (total != source.size) {
    const int64_t written = os::openFileSize(copy.fd(), toUtf8(pTargetText));
    raise(err::kPathFileAccess, "FILE",
          "The copy holds " + std::to_string(written) + " of " + std::to_string(source.size) +
              " bytes: " + toUtf8(pTargetText));
  }
  copy.commit();
}

bool RootTreeOperations::hFilesRemove(const Text& pPattern, bool pRecurse) {
  const Text sourceRoot = roots_.sourceRoot(), targetRoot = roots_.targetRoot();
  const Text folder = folderPart(pPattern);
  const Text targetItem = targetRoot + pPattern;
  ItemFolders folders;
  for (;;) {
    folders = itemFolders(sourceRoot, targetRoot, folder);
    if (folders.problem.empty()) break;
    const int32_t answer = hAnswer(removeBoxText(targetItem, folders.problem));
    if (answer == kAbort) return false;
    if (answer == kIgnore) return true;
  }
  const std::unique_ptr<os::FolderTree> sourceTree = treeOf(folders.sourceRoot);
  const std::unique_ptr<os::FolderTree> targetTree = treeOf(folders.targetRoot);
  const auto held = [&](const std::string& pRelative) {
    return holdsExactly(targetTree.get(), folders.targetItem, pRelative);
  };
  Listing listing;
  for (;;) {
    listing = hList(sourceTree.get(), folders.sourceItem, sourceRoot + folder, namePart(pPattern), pRecurse,
                    true, held);
    if (listing.failedFolder.empty()) break;
    const int32_t answer = hAnswer(removeBoxText(targetItem, "Can't list folder " + listing.failedFolder));
    if (answer == kAbort) return false;
    if (answer == kIgnore) break;
  }
  // A target root that is not there holds nothing to remove.
  if (!targetTree) return true;

  const Text targetFolder = targetRoot + folder;
  TargetIndex index(*io_, *targetTree, partsOf(folders.targetItem),
                    [](const std::vector<std::string>&) { return mode_t(0777); });
  for (const Listed& file : listing.files) {
    if (droppedUpper(upper(file.name))) continue;
    const Text targetText = targetFolder + file.name;
    TargetIndex::Found found;
    for (;;) {
      found = index.resolve(file.name, false);
      if (found.problem.empty() || !found.linkFolder.empty()) break;
      const int32_t answer = hAnswer(removeBoxText(targetText, found.problem + ": " + found.path));
      if (answer == kAbort) return false;
      if (answer == kIgnore) break;
    }
    if (!found.linkFolder.empty()) {
      hPassOverLinkFolder(folderText(targetRoot, found.linkFolder), "removed");
      continue;
    }
    if (found.link) {
      hPassOver(
          toUtf8(targetText),
          "a symbolic link stands where the file belongs, which the installer neither follows nor removes");
      continue;
    }
    if (!found.exists) continue;
    for (;;) {
      if (io_->unlink(*found.folder, found.name, found.path) == 0) {
        ++removed_;
        break;
      }
      if (errno == ENOENT) break;
      const int errnum = errno;
      const int32_t answer = hAnswer(removeBoxText(
          targetText, standardDescription(os::fileErrorNumber(errnum)) + ": " + toUtf8(targetText)));
      if (answer == kAbort) return false;
      if (answer == kIgnore) break;
    }
  }

  // Emptied folders go from the item's folder upward; the target root itself always stays.
  index.removeEmptyFolders();
  return true;
}

void RootTreeOperations::hFilterNames(std::vector<Text>& prNames) {
  for (size_t i = 1; i < prNames.size(); ++i) {
    if (droppedUpper(upper(prNames[i]))) prNames[i].clear();
  }
}

Text RootTreeOperations::showactionID(const Text& pT) {
  const Text word = upper(pT);
  if (word == u"INSTALLIEREN" || word == u"UPDATE") return u"INSTALL";
  if (word == u"DEINSTALLIEREN") return u"REMOVE";
  return u"NONE";
}

bool RootTreeOperations::hSelectAction(const std::vector<Text>& pEntries, int32_t& prListIndex,
                                       const Text& pText) {
  for (size_t i = 0; i < pEntries.size(); ++i) {
    if (pEntries[i] == pText) {
      prListIndex = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

std::string RootTreeOperations::temporaryName(uint64_t pNumber) {
  return os::temporaryBesideName("", pNumber);
}

bool RootTreeOperations::isTemporary(std::string_view pName) {
  return os::isTemporaryBeside(pName);
}

bool RootTreeOperations::hRemoveLeftover(const std::string& pNative) {
  // Not followed through a link, and only a plain file that no copy under way holds locked.
  return os::removeUnlockedFile(pNative);
}

bool RootTreeOperations::rootsOverlap() {
  return rootsOverlap(roots_.sourceRoot(), roots_.targetRoot());
}

bool RootTreeOperations::rootsOverlap(const Text& pSource, const Text& pTarget) {
  // A text that is no absolute folder path names no folder ("(Ordner auswählen)").
  if (!isAbsoluteRoot(pSource) || !isAbsoluteRoot(pTarget)) return false;
  std::string source, target;
  try {
    source = nativeFolder(pSource);
    target = nativeFolder(pTarget);
  } catch (const VixError&) {
    return false;
  }
  const os::RealPath a = os::realPathOf(source), b = os::realPathOf(target);
  if (within(a.path, b.path) || within(b.path, a.path)) return true;
  // One folder reached through a second mount has another path but the same device and inode.
  if (a.exists) {
    for (const auto& id : b.chain) {
      if (id == a.chain.front()) return true;
    }
  }
  if (b.exists) {
    for (const auto& id : a.chain) {
      if (id == b.chain.front()) return true;
    }
  }
  return false;
}

}  // namespace vix::starter
