#include "files/cls_FileTool.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "corelib/cls_StringCut.h"
#include "corelib/cls_StringURL.h"
#include "files/DriveInfo.h"
#include "files/FileAttributes.h"
#include "files/FileWildcard.h"
#include "files/LocalClock.h"
#include "files/TempFolder.h"
#include "files/cls_File.h"
#include "platform/os/File.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/FileStatus.h"
#include "platform/os/FileTools.h"
#include "platform/os/OwnProcess.h"
#include "platform/os/PathChange.h"
#include "platform/os/SafeFile.h"
#include "platform/os/User.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/DriveMap.h"
#include "platform/winpath/FolderListing.h"
#include "platform/winpath/SupportLibrary.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

cls_StringURL& url() {
  return STRING().URL();
}

std::string quoted(const Text& name) {
  std::string text = "'";
  text += toUtf8(name);
  text += '\'';
  return text;
}

// Native path without the trailing "/" that a folder text's backslash leaves.
std::string nativeFolder(const Text& folderText) {
  std::string native = folderText.empty() ? winpath::toNative(u".") : winpath::toNative(folderText);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

std::string joinNative(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The entries of a folder in the suite's order; a folder that cannot be read has none.
std::vector<winpath::FolderEntry> entriesOf(const std::string& native) {
  try {
    return winpath::listFolder(native);
  } catch (const VixError&) {
    return {};
  }
}

// A native name with a backslash cannot be written as Windows path text: a listing leaves
// it out, since the name it would give would lead to another file.
bool spellable(const winpath::FolderEntry& entry) {
  return entry.name.find('\\') == std::string::npos;
}

// Subfolders that a walk may enter: real folders, never links to one.
bool isRealFolder(const std::string& native, const winpath::FolderEntry& entry) {
  return entry.folder && !os::isLink(joinNative(native, entry.name));
}

// Appends a native name as text, without a temporary for the usual plain ASCII name.
void appendName(Text& text, const std::string& name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      text += fromUtf8(name);
      return;
    }
  }
  text.reserve(text.size() + name.size());
  for (const char c : name) text += static_cast<char16_t>(c);
}

void hContent(const std::string& native, const Text& folderText, const FileWildcard& pattern,
              bool pDirectories, bool pCascade, bool pIncludeFullPathes, std::vector<Text>& out) {
  const std::vector<winpath::FolderEntry> entries = entriesOf(native);
  for (const winpath::FolderEntry& entry : entries) {
    if (entry.folder == pDirectories && spellable(entry)) {
      if (pattern.matchesAll()) {
        // The common case of a whole listing: the entry goes straight after its folder.
        Text& taken = out.emplace_back();
        taken.reserve(folderText.size() + entry.name.size() + 1);
        if (pDirectories || pIncludeFullPathes) taken = folderText;
        appendName(taken, entry.name);
        if (pDirectories) taken += u'\\';
      } else if (Text name = fromUtf8(entry.name); pattern.matchesUpper(upper(name))) {
        out.push_back(pDirectories         ? url().PATHNORM(folderText + name)
                      : pIncludeFullPathes ? folderText + name
                                           : std::move(name));
      }
    }
    if (pCascade) pumpEvents();
  }
  if (!pCascade) return;
  std::vector<const winpath::FolderEntry*> subfolders;
  for (const winpath::FolderEntry& entry : entries) {
    pumpEvents();
    if (spellable(entry) && isRealFolder(native, entry)) subfolders.push_back(&entry);
  }
  for (const winpath::FolderEntry* sub : subfolders) {
    hContent(joinNative(native, sub->name), url().PATHNORM(folderText + fromUtf8(sub->name)), pattern,
             pDirectories, true, pIncludeFullPathes, out);
  }
  pumpEvents();
}

// Subfolders first, then every other entry; a link goes as a link, whatever it points to,
// since its target lies outside this tree. The first failure ends the walk.
bool hDeleteTree(const std::string& native) {
  // A read-only folder keeps nothing from being deleted on Windows, while here it would
  // keep its entries: its attributes are cleared before they go, not only before it goes.
  const std::optional<int32_t> attributes = fileattr::get(native);
  if (!attributes || !(*attributes & fileattr::kDirectory)) return false;
  fileattr::set(native, 0);
  const std::vector<winpath::FolderEntry> entries = entriesOf(native);
  for (const winpath::FolderEntry& entry : entries) {
    if (isRealFolder(native, entry) && !hDeleteTree(joinNative(native, entry.name))) return false;
  }
  for (const winpath::FolderEntry& entry : entries) {
    const std::string path = joinNative(native, entry.name);
    if (!isRealFolder(native, entry) && !os::removeFile(path)) return false;
  }
  return os::removeFolder(native);
}

// The files (anything but folders) that a name with wildcards in its last part matches.
std::vector<std::string> matchingFiles(const Text& pFilename) {
  std::vector<std::string> found;
  const FileWildcard pattern(url().FILE(pFilename));
  const std::string native = nativeFolder(url().Path(pFilename));
  for (const winpath::FolderEntry& entry : entriesOf(native)) {
    if (!entry.folder && spellable(entry) && pattern.matches(fromUtf8(entry.name)))
      found.push_back(joinNative(native, entry.name));
  }
  return found;
}

// The seconds-since-midnight timer in hundredths of a second.
int64_t timerHundredths() {
  const LocalMoment now = localNow();
  return (int64_t(now.hour) * 3600 + now.minute * 60 + now.second) * 100 + now.millisecond / 10;
}

SupportLibrary& prufile() {
  static SupportLibrary library("libprufile.so");
  return library;
}

// The second instance, through which ACCESS tests for the file.
cls_FileTool& accessTool() {
  static cls_FileTool tool;
  return tool;
}

}  // namespace

cls_FileTool& FILETOOL() {
  static cls_FileTool root;
  return root;
}

Text cls_FileTool::SHORTNAME(const Text& FILE) {
  if (!EXISTS(FILE) && !ISPATH(FILE)) raise(err::kInvalidCall, "SHORTNAME");
  return trim(FILE);
}

Text cls_FileTool::TEMPDIR() {
  return url().PATHNORM(temporaryFolder());
}

Text cls_FileTool::hTempName(const Text& pPrefix) {
  // One generator for the process, seeded from the timer: two names asked for within the
  // same hundredth of a second still get different random numbers.
  static std::minstd_rand generator(static_cast<uint32_t>(timerHundredths() ^ (os::processId() << 16)));
  const Text folder = TEMPDIR();
  for (;;) {
    const int64_t random = std::uniform_int_distribution<int64_t>(0, 9999)(generator);
    Text name = folder + pPrefix + u"-" +
                fromUtf8(std::to_string(random) + std::to_string(timerHundredths())) + u".kel-tmp";
    if (!EXISTS(name)) return name;
  }
}

Text cls_FileTool::TEMPNAME(const Text& pPrefix) {
  return hTempName(pPrefix);
}

Text cls_FileTool::TEMPORARY(const Text& pPrefix) {
  for (;;) {
    Text name = hTempName(pPrefix);
    const std::string native = winpath::toNative(name);
    // Made exclusively: a name that another process took in the meantime is given up.
    os::UniqueFd fd = os::createExclusive(native, 0600);
    if (!fd) continue;
    os::writeAll(fd.get(), "\r\n", native);
    return name;
  }
}

bool cls_FileTool::DELETE(const Text& pFilename, bool pRaiseErrors) {
  if (!EXISTS(pFilename)) {
    if (pRaiseErrors) raiseLibrary("FILE_DO_DELETE", "File " + quoted(pFilename) + " does not exist");
    return false;
  }
  trap("files", [&] {
    if (FileWildcard::hasWildcards(url().FILE(pFilename))) {
      for (const std::string& native : matchingFiles(pFilename)) os::removeFile(native);
    } else {
      os::removeFile(winpath::toNative(pFilename));
    }
  });
  if (!EXISTS(pFilename)) return true;
  if (pRaiseErrors) raiseLibrary("FILE_DO_DELETE", "Could not delete " + quoted(pFilename));
  return false;
}

std::vector<Text> cls_FileTool::CONTENT(const Text& pSearchPattern, bool pDirectories, bool pCascade,
                                        bool pIncludeFullPathes) {
  std::vector<Text> result(1);
  const Text folder = url().Path(pSearchPattern);
  const FileWildcard pattern(url().FILE(pSearchPattern));
  hContent(nativeFolder(folder), folder, pattern, pDirectories, pCascade, pIncludeFullPathes, result);
  return result;
}

bool cls_FileTool::DELTREE(const Text& pDirectory, bool /*pRaiseErrors*/) {
  // Nothing below raises: the tree is removed by native paths, so a name that Windows path
  // text cannot spell is removed too, and the raise flag has nothing to pass on.
  if (trim(pDirectory).empty()) return false;
  try {
    const std::string native = nativeFolder(url().PATHNORM(pDirectory));
    return !os::isLink(native) && hDeleteTree(native);
  } catch (const VixError&) {
    return false;
  }
}

bool cls_FileTool::EXISTS(const Text& pFilename) {
  try {
    if (FileWildcard::hasWildcards(url().FILE(pFilename)) && !matchingFiles(pFilename).empty()) return true;
    const std::optional<os::PathStatus> st = os::pathStatus(winpath::toNative(pFilename));
    return st && !st->folder;
  } catch (const VixError&) {
    return false;
  }
}

bool cls_FileTool::ISPATH(const Text& pExpression) {
  // The folder must be one that could be made current: a folder that may be entered.
  try {
    const std::string native = winpath::toNative(url().PATHNORM(pExpression));
    const std::optional<os::PathStatus> st = os::pathStatus(native);
    return st && st->folder && os::mayAccess(native, os::kMayEnter);
  } catch (const VixError&) {
    return false;
  }
}

int64_t cls_FileTool::hLength(const Text& pFilename) {
  if (!EXISTS(pFilename)) raiseLibrary("FILE_GET_SIZE", "File " + quoted(pFilename) + " does not exist");
  const std::string native = winpath::toNative(pFilename);
  const std::optional<os::PathStatus> st = os::pathStatus(native);
  if (!st) os::raiseFileError(errno, native);
  return st->size;
}

int32_t cls_FileTool::size(const Text& pFilename) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::min<int64_t>(hLength(pFilename), kMax));
}

void cls_FileTool::size(const Text& pFilename, int32_t pNewLength) {
  // A pattern exists when any file matches it, but no file has it as its name: File_Cut would
  // create one here, where Windows cannot open such a name at all.
  if (!EXISTS(pFilename) || FileWildcard::hasWildcards(url().FILE(pFilename))) return;
  const auto fileCut = prufile().get<void (*)(const char*, int32_t)>("File_Cut");
  fileCut(winpath::toNative(pFilename).c_str(), pNewLength);
}

Text cls_FileTool::SEARCH(const Text& pStartDir, const Text& pFile, int32_t pMaxLevel) {
  if (pMaxLevel == 0) return {};
  const Text folder = url().PATHNORM(pStartDir);
  const std::vector<Text> hits = CONTENT(folder + pFile, false, false, true);
  if (hits.size() > 1) return hits[1];
  const int32_t next = pMaxLevel < 0 ? -1 : pMaxLevel - 1;
  const std::string native = nativeFolder(folder);
  for (const winpath::FolderEntry& entry : entriesOf(native)) {
    if (!spellable(entry) || !isRealFolder(native, entry)) continue;
    Text found = SEARCH(folder + fromUtf8(entry.name) + u"\\", pFile, next);
    if (!found.empty()) return found;
  }
  return {};
}

bool cls_FileTool::MAKEDIR(const Text& pPath, bool pRaiseErrors) {
  for (size_t i = 0; i < pPath.size(); ++i) {
    if (pPath[i] != u'\\') continue;
    const Text level = pPath.substr(0, i + 1);
    if (level.size() >= 2 && level.compare(level.size() - 2, 2, u":\\") == 0) continue;
    bool existed = false;
    trap("files", [&] {
      existed = ISPATH(level);
      if (!existed) os::makeFolder(winpath::toNative(level), 0777);
    });
    if (pRaiseErrors && !existed && !ISPATH(level))
      raiseLibrary("FILE.MAKEDIR", "Directory could not be created!");
  }
  return ISPATH(pPath);
}

Text cls_FileTool::SIZEFORMAT(double pBytes) {
  const double bytes = std::trunc(pBytes);
  if (std::isnan(bytes) || std::fabs(bytes) >= 9.2e18) raise(err::kOverflow, "SIZEFORMAT");
  int64_t b = static_cast<int64_t>(bytes);
  if (b > 0 && b / 1024 == 0) b = 1024;
  const std::string digits = std::to_string(b / 1024);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    grouped += digits[i];
    if ((digits.size() - 1 - i) % 3 == 0) grouped += '.';
  }
  if (!grouped.empty() && grouped.front() == '.') grouped.erase(0, 1);
  if (!grouped.empty() && grouped.back() == '.') grouped.pop_back();
  return fromUtf8(grouped) + u" KB";
}

double cls_FileTool::FREESPACE(const Text& pDrive) {
  if (pDrive.empty()) return 0;
  const std::optional<std::string> root = winpath::DriveMap::fromEnvironment().nativeRoot(pDrive[0]);
  if (!root) return 0;
  return static_cast<double>(driveinfo::freeBytes(*root).value_or(0));
}

Text cls_FileTool::hReadWhole(const Text& pFilename, int32_t pOpenMode, const Text& pPassword,
                              bool pRaiseError) {
  if (!EXISTS(pFilename)) {
    if (pRaiseError) raiseLibrary("FILE.READ", "File " + quoted(pFilename) + " does not exist!");
    return {};
  }
  try {
    cls_File file;
    file.OPENURL(pFilename, pOpenMode, pPassword, true);
    Text text = file.READALL();
    file.CLOSEURL();
    return text;
  } catch (const VixError&) {
    if (pRaiseError) raiseLibrary("FILE.READ", "File " + quoted(pFilename) + " could not be read!");
    return {};
  }
}

Text cls_FileTool::READ(const Text& pFilename, const Text& pPassword, bool pRaiseError) {
  return hReadWhole(pFilename, 1, pPassword, pRaiseError);
}

Text cls_FileTool::READBINARY(const Text& pFilename, bool pRaiseError) {
  return hReadWhole(pFilename, 5, Text(), pRaiseError);
}

bool cls_FileTool::STOREBINARY(const Text& pFile, const Text& pContent, bool pRaiseError) {
  try {
    // The read-only attribute refuses the write for every user, as on Windows, root included.
    const std::string native = winpath::toNative(pFile);
    const std::optional<int32_t> attributes = fileattr::get(native);
    if (attributes && (*attributes & (fileattr::kReadOnly | fileattr::kDirectory))) {
      os::raiseFileError(EACCES, native);
    }
    cls_File file;
    file.OPENURL(pFile, 2, Text(), true);
    Text content = pContent;
    file.STOREDIRECT(content);
    file.CLOSEURL();
    return true;
  } catch (const VixError& error) {
    // The suite's words, then the reason the system gave.
    if (pRaiseError) raiseLibrary("cls_FileTool.STORE", "File could not be stored: " + error.description());
    return false;
  }
}

bool cls_FileTool::ACCESS(const Text& FILE) {
  if (!accessTool().EXISTS(FILE)) return true;
  try {
    const std::string native = winpath::toNative(FILE);
    const std::optional<int32_t> attributes = fileattr::get(native);
    if (!attributes || (*attributes & fileattr::kReadOnly)) return false;
    // Opening for writing and closing at once changes nothing; a running program refuses
    // it as busy (ETXTBSY), a file without write permission as denied.
    os::UniqueFd fd = os::openWithoutWaiting(native, os::FileAccess::write);
    if (!fd) return false;
    fd.reset();
    // Renaming needs a folder that may be written and entered; in a sticky folder the file
    // or the folder must be this user's own.
    const std::string folder = native.substr(0, std::max<size_t>(native.rfind('/'), 1));
    if (!os::mayAccess(folder, os::kMayWrite | os::kMayEnter)) return false;
    const std::optional<os::PathStatus> dir = os::pathStatus(folder);
    const std::optional<os::PathStatus> file = dir ? os::pathStatus(native) : std::nullopt;
    if (!dir || !file) return false;
    const uint32_t me = os::userId();
    return !(dir->permissions & os::kSticky) || me == 0 || dir->owner == me || file->owner == me;
  } catch (const VixError&) {
    return false;
  }
}

void cls_FileTool::REMOVEDIR(const Text& pDir) {
  const Text folder = url().PATHNORM(pDir);
  for (size_t i = folder.size(); i >= 1; --i) {
    if (folder[i - 1] != u'\\') continue;
    const Text level = folder.substr(0, i);
    if (level == u"\\" || (level.size() >= 2 && level.compare(level.size() - 2, 2, u":\\") == 0)) return;
    bool mountPoint = false;
    trap("files", [&] {
      const std::string native = nativeFolder(level);
      mountPoint = driveinfo::isMountPoint(native);
      if (!mountPoint) os::removeFolder(native);
    });
    if (mountPoint) return;
  }
}

void cls_FileTool::ATTRIB(const Text& pFile, int32_t pAttr) {
  trap("files", [&] { fileattr::set(winpath::toNative(pFile), pAttr); });
}

int32_t cls_FileTool::DRIVETYPE(const Text& pDrive) {
  Text drive = pDrive;
  if (drive.find(u':') == Text::npos) drive += u':';
  const Text letter = STRING().CUT().FROMFIRST(drive, u":");
  if (letter.size() != 1) return driveinfo::kNoRoot;
  const std::optional<std::string> root = winpath::DriveMap::fromEnvironment().nativeRoot(letter[0]);
  if (!root) return driveinfo::kNoRoot;
  return driveinfo::driveType(*root);
}

}  // namespace vix
