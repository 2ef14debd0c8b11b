/*
 * Converts between Windows path text and native paths. toNative picks a native root from the drive
 * letter, the drive map and the current folder, and then resolve applies "." and "..". resolve
 * also finds each name, falling back to a case-blind scan of its folder when the exact name is
 * absent. toWindows goes back by text alone, normalising the path and letting the drive map name
 * the drive. acceptPath, joinPath and currentFolder are built on these two.
 */
#include "platform/winpath/WinPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/Error.h"
#include "platform/winpath/NativePath.h"

namespace vix::winpath {

namespace {

constexpr char kSource[] = "WINPATH";

struct Name {
  std::string text;  // UTF-8
  bool lookUp;       // from the caller's text (else already a real name, e.g. of the current folder)
};

// The one existing name in `folder` that equals `name` without regard to case.
std::optional<std::string> findNoCase(const std::string& folder, const std::string& name) {
  // The deleter closes the folder on every return.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  // An unreadable folder offers no match, so the name counts as missing.
  if (!dir) return std::nullopt;
  const Text wanted = upper(fromUtf8(name));
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    // A shorter candidate is skipped before it is upper-cased.
    if (candidate.size() < wanted.size() || upper(fromUtf8(candidate)) != wanted) continue;
    // With two matches the name counts as missing, and resolve keeps the caller's spelling.
    if (found) return std::nullopt;  // two names differ only in case: neither is "the" match
    found = std::string(candidate);
  }
  return found;
}

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // "/" + "a" gives "/a", with no doubled separator.
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Applies "." and ".." to `names` above the fixed `root` and finds every name in turn.
std::string resolve(std::string root, const std::vector<Name>& names, bool trailing) {
  std::vector<Name> kept;
  for (const Name& name : names) {
    if (name.text == ".") continue;
    if (name.text == "..") {
      // Only names above the root can be removed: with root "/srv/c/" and names "..", "x" the
      // result is "/srv/c/x".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(name);
  }
  std::string path = root;
  bool exists = true;  // once a name is missing, nothing below it can exist
  for (const Name& name : kept) {
    std::string next = join(path, name.text);
    struct stat st;
    // lstat lets an exact name win even when it is a dangling link. Once a name is missing, deeper
    // names keep the caller's case without lookups: under a missing "new", "Sub" stays "Sub".
    if (exists && name.lookUp && lstat(next.c_str(), &st) != 0) {
      if (auto real = findNoCase(path, name.text)) {
        next = join(path, *real);
      } else {
        exists = false;
      }
    }
    path = std::move(next);
  }
  // A trailing separator in the text stays a trailing "/".
  if (trailing && path.back() != '/') path += '/';
  return path;
}

void appendNames(std::vector<Name>& names, std::string_view path, char separator, bool lookUp) {
  for (std::string_view name : splitNames(path, separator)) names.push_back({std::string(name), lookUp});
}

bool isLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

bool isNative(TextView path) {
  // "//x" is not native; as Windows text it becomes "\\x" and raises the network-path error.
  return !path.empty() && path[0] == u'/' && (path.size() < 2 || path[1] != u'/');
}

std::string toNative(TextView path, const DriveMap& drives) {
  if (path.empty()) raise(err::kBadFileName, kSource, "Empty path");
  if (path.find(u'\0') != TextView::npos) raise(err::kBadFileName, kSource, "Path with a NUL character");
  const std::string utf8 = toUtf8(path);
  std::vector<Name> names;
  if (isNative(path)) {
    appendNames(names, utf8, '/', true);
    // Native text starts at "/", and every name is looked up without regard to case.
    return resolve("/", names, utf8.back() == '/');
  }

  std::string text = utf8;
  for (char& c : text) {
    // Turning "/" into "\" first catches "//server" as a network path too.
    if (c == '/') c = '\\';
  }
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
    raise(err::kBadFileName, kSource, "Network paths are not supported: " + utf8);
  }
  const bool trailing = text.back() == '\\';
  std::string_view rest = text;
  std::optional<char16_t> letter;
  // The letter and ':' are ASCII, so dropping 2 bytes from the UTF-8 text matches the 2 UTF-16
  // units checked here.
  if (path.size() >= 2 && isLetter(path[0]) && path[1] == u':') {
    letter = toUpper(path[0]);
    rest.remove_prefix(2);
  }
  const bool absolute = !rest.empty() && rest.front() == '\\';
  // Only a path without a drive or without a root depends on the current folder.
  std::optional<DriveMap::Located> here;
  // The current folder is read only here; whenever here is dereferenced below, either there is no
  // letter or the path is not absolute, so here is set.
  if (!letter || !absolute) here = drives.locate(currentNativeFolder());
  const char16_t drive = letter ? *letter : here->letter;
  const std::optional<std::string> root = drives.nativeRoot(drive);
  if (!root) raise(err::kPathNotFound, kSource, "Drive " + toUtf8(Text(1, drive)) + ": is not mapped");
  // "X:name" on the current folder's drive continues below the current folder, whose names are
  // already real and are not looked up; on another drive it starts at that drive's root.
  if (!absolute && drive == here->letter) appendNames(names, here->rest, '/', false);
  appendNames(names, rest, '\\', true);
  return resolve(*root, names, trailing);
}

std::string toNative(TextView path) {
  return toNative(path, DriveMap::fromEnvironment());
}

Text toWindows(std::string_view native, const DriveMap& drives) {
  // A relative native path is taken from the current folder.
  const std::string absolute = !native.empty() && native.front() == '/'
                                   ? std::string(native)
                                   : currentNativeFolder() + "/" + std::string(native);
  const NormalisedPath normal = normaliseNative(absolute);
  const DriveMap::Located located = drives.locate(normal.path);
  Text result{located.letter, u':', u'\\'};
  for (char16_t c : fromUtf8(located.rest)) result += c == u'/' ? u'\\' : c;
  if (normal.trailingSlash && result.back() != u'\\') result += u'\\';
  return result;
}

Text toWindows(std::string_view native) {
  return toWindows(native, DriveMap::fromEnvironment());
}

Text acceptPath(TextView path) {
  // Native values become Windows text; Windows text is kept as it stands.
  return isNative(path) ? toWindows(toUtf8(path)) : Text(path);
}

Text joinPath(TextView folder, TextView name) {
  const auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  while (!name.empty() && separator(name.front())) name.remove_prefix(1);
  if (folder.empty()) return Text(name);
  if (name.empty()) return Text(folder);
  // "C:" names the current folder of drive C: its names follow without a separator.
  if (folder.size() == 2 && isLetter(folder[0]) && folder[1] == u':') return Text(folder) + Text(name);
  const char16_t own = isNative(folder) ? u'/' : u'\\';
  Text path(folder);
  // A trailing separator is replaced by the one of the folder's form: "C:\" + "a" drops the "\"
  // and then adds it back, giving "C:\a".
  if (separator(path.back())) path.pop_back();
  path += own;
  path.append(name);
  return path;
}

Text currentFolder() {
  // Has no trailing backslash because toWindows keeps one only for a trailing "/", which getcwd
  // gives only for "/".
  return toWindows(currentNativeFolder());
}

}  // namespace vix::winpath
