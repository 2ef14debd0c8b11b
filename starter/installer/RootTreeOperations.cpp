#include "starter/installer/RootTreeOperations.h"

#include <cerrno>
#include <climits>
#include <optional>
#include <unordered_map>

#include "files/DriveInfo.h"
#include "files/FileWildcard.h"
#include "files/mdl_FileTool.h"
#include "platform/os/CopyFile.h"
#include "platform/os/FileStatus.h"
#include "platform/os/FileTools.h"
#include "platform/os/PathChange.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TreeCopy.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/WinPath.h"

namespace vix::starter {

struct RootTreeOperations::Listed {
  std::string native;  // below the listed folder, names separated by "/"
  Text name;           // the same as Windows path text, in the case found on disk
};

struct RootTreeOperations::Listing {
  std::vector<Listed> files;
  std::string failedFolder;  // the first folder that could not be listed; empty when none failed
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

std::string parentOf(const std::string& pNative) {
  const size_t slash = pNative.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : pNative.substr(0, slash);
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

// The target side of a copy or a removal: each folder listed at most once, names found without
// regard to case, new folders made as a copy needs them.
class TargetIndex {
 public:
  TargetIndex(InstallerFileIO& prIO, std::string pBase) : io_(prIO), base_(std::move(pBase)) {}

  struct Found {
    std::string path;  // native
    bool exists = false;
    std::string folder;
    Text key;          // upper-cased last name
    std::string name;  // the name a new file gets
  };

  Found resolve(const Text& pRelative, bool pCreate) {
    Found found;
    std::string current = base_;
    if (pCreate && !baseMade_) {
      os::makeFolders(base_);
      baseMade_ = true;
    }
    size_t start = 0;
    for (size_t slash = pRelative.find(u'\\'); slash != Text::npos; slash = pRelative.find(u'\\', start)) {
      const Text part = pRelative.substr(start, slash - start);
      start = slash + 1;
      Index& index = indexOf(current);
      const Text key = upper(part);
      const auto hit = index.find(key);
      if (hit != index.end() && hit->second.folder) {
        current = join(current, hit->second.name);
        continue;
      }
      const std::string name = toUtf8(part);
      const std::string next = join(current, name);
      if (hit == index.end()) {
        if (!pCreate) return found;
        // Errors are left to the copy, which then cannot create its file and reports that.
        os::makeFolder(next, 0777);
        index.emplace(key, Entry{name, true});
        folders_.emplace(next, Index());
      }
      current = next;
    }
    const Text last = pRelative.substr(start);
    Index& index = indexOf(current);
    found.folder = current;
    found.key = upper(last);
    found.name = toUtf8(last);
    const auto hit = index.find(found.key);
    if (hit != index.end() && !hit->second.folder) {
      found.path = join(current, hit->second.name);
      found.exists = true;
    } else {
      found.path = join(current, found.name);
    }
    return found;
  }

  // A new file now stands where resolve() found none.
  void record(const Found& pFound) {
    Index& index = indexOf(pFound.folder);
    index.emplace(pFound.key, Entry{pFound.name, false});
  }

 private:
  struct Entry {
    std::string name;
    bool folder;
  };
  using Index = std::unordered_map<Text, Entry>;

  Index& indexOf(const std::string& pFolder) {
    const auto known = folders_.find(pFolder);
    if (known != folders_.end()) return known->second;
    Index& index = folders_[pFolder];
    std::vector<winpath::FolderEntry> entries;
    try {
      if (os::isFolder(pFolder)) entries = io_.listFolder(pFolder);
    } catch (const VixError&) {
      // An unreadable target folder holds nothing that can be found: its files count as missing.
    }
    index.reserve(entries.size());
    for (winpath::FolderEntry& entry : entries) {
      if (!spellable(entry.name)) continue;
      if (!entry.folder && RootTreeOperations::isTemporary(entry.name)) {
        RootTreeOperations::hRemoveLeftover(join(pFolder, entry.name));
        continue;
      }
      // The first of two names that differ only in case is the one Windows would find.
      Text key = upper(fromUtf8(entry.name));
      index.emplace(std::move(key), Entry{std::move(entry.name), entry.folder});
    }
    return index;
  }

  InstallerFileIO& io_;
  std::string base_;
  bool baseMade_ = false;
  std::unordered_map<std::string, Index> folders_;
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
  std::string targetRoot;
  std::string problem;
  // The target root names no folder that can exist here (a drive letter that is not mapped):
  // its files are missing; the source folder is set.
  bool targetUnreachable = false;
};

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
    } catch (const VixError& error) {
      folders.problem = error.description();
      return folders;
    }
    try {
      folders.target = nativeFolder(pTargetRoot + pFolder);
      folders.targetRoot = nativeFolder(pTargetRoot);
    } catch (const VixError& error) {
      folders.problem = error.description();
      folders.targetUnreachable = true;
    }
  }
  return folders;
}

}  // namespace

RootTreeOperations::RootTreeOperations(InstallerRoots& prRoots, PumpCallback pPump,
                                       MessageBoxCallback pMessageBox)
    : roots_(prRoots),
      pump_(std::move(pPump)),
      messageBox_(std::move(pMessageBox)),
      io_(&defaultInstallerFileIO()) {}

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

RootTreeOperations::Listing RootTreeOperations::hList(const std::string& pNativeFolder,
                                                      const Text& pNamePattern, bool pRecurse) {
  Listing listing;
  if (!os::isFolder(pNativeFolder)) return listing;
  const FileWildcard pattern(pNamePattern);
  hWalk(pNativeFolder, std::string(), Text(), pattern, pRecurse, listing);
  return listing;
}

void RootTreeOperations::hWalk(const std::string& pBase, const std::string& pNative, const Text& pName,
                               const FileWildcard& pPattern, bool pRecurse, Listing& prListing) {
  const std::string folder = pNative.empty() ? pBase : join(pBase, pNative);
  std::vector<winpath::FolderEntry> entries;
  try {
    entries = io_->listFolder(folder);
  } catch (const VixError&) {
    if (prListing.failedFolder.empty()) prListing.failedFolder = folder;
    return;
  }
  hPump();
  for (const winpath::FolderEntry& entry : entries) {
    if (entry.folder || !spellable(entry.name) || isTemporary(entry.name)) continue;
    const Text name = fromUtf8(entry.name);
    if (!pPattern.matchesAll() && !pPattern.matches(name)) continue;
    prListing.files.push_back({pNative.empty() ? entry.name : pNative + "/" + entry.name, pName + name});
  }
  if (!pRecurse) return;
  for (const winpath::FolderEntry& entry : entries) {
    if (!entry.folder || !spellable(entry.name) || entry.link) continue;
    hWalk(pBase, pNative.empty() ? entry.name : pNative + "/" + entry.name,
          pName + fromUtf8(entry.name) + u"\\", pPattern, true, prListing);
  }
}

int32_t RootTreeOperations::hCheckFolder(const Text& pFolder) {
  const ItemFolders folders = itemFolders(roots_.sourceRoot(), roots_.targetRoot(), pFolder);
  if ((!folders.problem.empty() && !folders.targetUnreachable) || !os::isFolder(folders.source))
    return kNotInSource;
  if (folders.targetUnreachable || !os::isFolder(folders.target)) return kNotInstalled;
  return hCheckFiles(pFolder + u"*.*", true);
}

int32_t RootTreeOperations::hCheckFiles(const Text& pPattern, bool pRecurse) {
  const ItemFolders folders = itemFolders(roots_.sourceRoot(), roots_.targetRoot(), folderPart(pPattern));
  if (!folders.problem.empty() && !folders.targetUnreachable) return kNotInSource;
  const Text name = namePart(pPattern);
  const Listing source = hList(folders.source, name, pRecurse);
  if (source.files.empty()) return kNotInSource;
  if (folders.targetUnreachable) return kNotInstalled;
  // Only names of the source are looked up, so the target's subfolders are listed only when the
  // source's are.
  const Listing target = hList(folders.target, name, pRecurse);
  // The target counts as empty only when not even its subfolders hold a matching file.
  if (target.files.empty() && (pRecurse || hList(folders.target, name, true).files.empty()))
    return kNotInstalled;

  std::unordered_map<Text, size_t> targetNames;
  targetNames.reserve(target.files.size());
  for (size_t i = 0; i < target.files.size(); ++i) {
    Text key = upper(target.files[i].name);
    if (!droppedUpper(key)) targetNames.emplace(std::move(key), i);
  }
  os::FolderTimes sourceTimes(folders.source), targetTimes(folders.target);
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
  ItemFolders folders;
  for (;;) {
    folders = itemFolders(sourceRoot, targetRoot, folder);
    if (folders.problem.empty()) break;
    const int32_t answer = hAnswer(copyBoxText(Text(), Text(), folders.problem));
    if (answer == kAbort) return false;
    if (answer == kIgnore) return true;
  }
  Listing listing;
  for (;;) {
    listing = hList(folders.source, namePart(pPattern), pRecurse);
    if (listing.failedFolder.empty()) break;
    const int32_t answer = hAnswer(copyBoxText(Text(), Text(), "Can't list folder " + listing.failedFolder));
    if (answer == kAbort) return false;
    if (answer == kIgnore) break;
  }

  const Text sourceFolder = sourceRoot + folder, targetFolder = targetRoot + folder;
  TargetIndex index(*io_, folders.target);
  const int64_t resolution = io_->timeResolution(folders.target);
  for (const Listed& file : listing.files) {
    if (droppedUpper(upper(file.name))) continue;
    const std::string sourcePath = join(folders.source, file.native);
    const TargetIndex::Found found = index.resolve(file.name, true);
    if (found.exists) {
      const std::optional<int64_t> sourceTime = os::modifiedSeconds(sourcePath);
      const std::optional<int64_t> targetTime = os::modifiedSeconds(found.path);
      if (sourceTime && targetTime && *sourceTime - *targetTime < resolution) continue;
    }
    bool copied = false;
    if (!hCopyNative(sourcePath, found.path, sourceFolder + file.name, targetFolder + file.name, copied))
      return false;
    if (copied && !found.exists) index.record(found);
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
  bool copied = false;
  return hCopyNative(source, target, pSource, pTarget, copied);
}

bool RootTreeOperations::hCopyNative(const std::string& pSource, const std::string& pTarget,
                                     const Text& pSourceText, const Text& pTargetText, bool& pcCopied) {
  pcCopied = false;
  for (;;) {
    try {
      hCopyOnce(pSource, pTarget, pSourceText, pTargetText);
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

void RootTreeOperations::hCopyOnce(const std::string& pSource, const std::string& pTarget,
                                   const Text& pSourceText, const Text& pTargetText) {
  const os::CopySource source = os::openCopySource(pSource, toUtf8(pSourceText));
  const bool replacing = os::exists(pTarget);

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
  options.lockTemporary = true;
  options.mode = source.mode & 0777;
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
  ItemFolders folders;
  for (;;) {
    folders = itemFolders(sourceRoot, targetRoot, folder);
    if (folders.problem.empty()) break;
    const int32_t answer = hAnswer(removeBoxText(Text(), folders.problem));
    if (answer == kAbort) return false;
    if (answer == kIgnore) return true;
  }
  Listing listing;
  for (;;) {
    listing = hList(folders.source, namePart(pPattern), pRecurse);
    if (listing.failedFolder.empty()) break;
    const int32_t answer = hAnswer(removeBoxText(Text(), "Can't list folder " + listing.failedFolder));
    if (answer == kAbort) return false;
    if (answer == kIgnore) break;
  }

  const Text targetFolder = targetRoot + folder;
  TargetIndex index(*io_, folders.target);
  for (const Listed& file : listing.files) {
    if (droppedUpper(upper(file.name))) continue;
    const TargetIndex::Found found = index.resolve(file.name, false);
    if (!found.exists) continue;
    for (;;) {
      if (io_->unlink(found.path) == 0) {
        ++removed_;
        break;
      }
      if (errno == ENOENT) break;
      const int errnum = errno;
      const int32_t answer =
          hAnswer(removeBoxText(targetFolder + file.name, standardDescription(os::fileErrorNumber(errnum)) +
                                                              ": " + toUtf8(targetFolder + file.name)));
      if (answer == kAbort) return false;
      if (answer == kIgnore) break;
    }
  }

  // Emptied folders go from the item's folder upward; the target root itself always stays.
  for (std::string level = folders.target; within(level, folders.targetRoot) && level != folders.targetRoot;
       level = parentOf(level)) {
    if (driveinfo::isMountPoint(level) || !os::removeFolder(level)) break;
  }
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
  char name[40];
  std::snprintf(name, sizeof name, "%s%016llx%s", kTemporaryPrefix, static_cast<unsigned long long>(pNumber),
                kTemporarySuffix);
  return name;
}

bool RootTreeOperations::isTemporary(std::string_view pName) {
  const std::string_view prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
  if (pName.size() != prefix.size() + 16 + suffix.size()) return false;
  if (pName.substr(0, prefix.size()) != prefix || pName.substr(pName.size() - suffix.size()) != suffix)
    return false;
  for (char c : pName.substr(prefix.size(), 16)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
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
