/*
 * Moves a file, folder or link into a freedesktop trash on the item's own file system by renaming
 * it, and writes the matching .trashinfo file. moveToDesktopTrash resolves the item's folder and
 * asks chooseTrash for a trash. chooseTrash takes the home trash when it lies on the item's
 * device, else the mount point's .Trash/<uid> or .Trash-<uid>. A free name is then claimed by
 * creating the info file exclusively before the item is renamed beside it. Folders are made with
 * mode 0700. The stored path is absolute for the home trash and relative to the mount point
 * otherwise.
 */
#include "winui/services/DesktopTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace vix {

namespace {

// Creates each prefix of pPath that ends before a '/', then pPath itself, and accepts ones that
// already exist; "/a/b" makes "/a", then "/a/b". Searching from at+1 skips a leading slash. The
// final stat checks that the result is a folder, since EEXIST is also reported for a file of that
// name.
bool makeFolders(const std::string& pPath, mode_t pMode) {
  std::string part;
  size_t at = 0;
  while (at != std::string::npos) {
    at = pPath.find('/', at + 1);
    part = pPath.substr(0, at);
    if (part.empty()) continue;
    if (::mkdir(part.c_str(), pMode) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(pPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The trash's "files" and "info" folders below pTrash, made when missing.
bool prepareTrash(const std::string& pTrash) {
  return makeFolders(pTrash + "/files", 0700) && makeFolders(pTrash + "/info", 0700);
}

std::string homeTrash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored. Without an absolute HOME the result is empty, and
  // chooseTrash then uses no home trash.
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.local/share/Trash";
}

// The mount point of the file system of pPath (an absolute path of an existing item's folder).
std::string mountPoint(std::string pFolder, dev_t pDevice) {
  // Climbs one parent at a time while the parent is on the same device; "/mnt/usb/docs" stops at
  // "/mnt/usb" when "/mnt" lies on another device. A failed stat also ends the climb.
  while (pFolder.size() > 1) {
    const size_t slash = pFolder.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : pFolder.substr(0, slash);
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != pDevice) break;
    pFolder = parent;
  }
  return pFolder;
}

// The trash on the item's own file system, prepared, and the folder the information file's
// path is relative to (empty for the home trash, whose paths are absolute).
std::optional<std::pair<std::string, std::string>> chooseTrash(const std::string& pFolder, dev_t pDevice) {
  const std::string home = homeTrash();
  if (!home.empty()) {
    // The folder holding the home trash must be on the item's device, so that the later rename
    // never has to cross file systems. It is created first so that stat can see it.
    const size_t slash = home.rfind('/');
    const std::string above = home.substr(0, slash);
    struct stat st {};
    if (makeFolders(above, 0700) && ::stat(above.c_str(), &st) == 0 && st.st_dev == pDevice &&
        prepareTrash(home)) {
      return std::make_pair(home, std::string());
    }
  }
  const std::string top = mountPoint(pFolder, pDevice);
  // topSlash avoids a double slash at the root: top "/" gives "/.Trash", not "//.Trash".
  const std::string topSlash = top == "/" ? std::string() : top;
  const std::string uid = std::to_string(::getuid());
  struct stat shared {};
  const std::string sharedTrash = topSlash + "/.Trash";
  // lstat rather than stat, so a symbolic link named .Trash is not followed. The shared folder
  // counts only with the sticky bit set.
  if (::lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
    const std::string own = sharedTrash + "/" + uid;
    if (prepareTrash(own)) return std::make_pair(own, top);
  }
  const std::string own = topSlash + "/.Trash-" + uid;
  struct stat st {};
  // An existing .Trash-<uid> that is not a folder, such as a file or a link, makes the move fail
  // instead of being used.
  if (::lstat(own.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return std::nullopt;
  // After preparing it, the folder must be a real folder owned by this user.
  if (prepareTrash(own) && ::lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
    return std::make_pair(own, top);
  return std::nullopt;
}

// Keeps letters, digits and "/-_.~" and writes every other byte as %XX with upper-case hex digits.
// A space becomes %20, and the two UTF-8 bytes of "ü" become %C3%BC.
std::string percentEncoded(const std::string& pPath) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : pPath) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Number 1 is the name itself. Later numbers go before the last dot unless that dot starts the
// name: with 2, "a.txt" gives "a (2).txt", ".bashrc" gives ".bashrc (2)" and "x" gives "x (2)".
std::string candidateName(const std::string& pName, int pNumber) {
  if (pNumber == 1) return pName;
  const size_t dot = pName.rfind('.');
  const bool extension = dot != std::string::npos && dot != 0;
  const std::string suffix = " (" + std::to_string(pNumber) + ")";
  return extension ? pName.substr(0, dot) + suffix + pName.substr(dot) : pName + suffix;
}

// Repeats partial writes until every byte is out. EINTR is retried; a failed or zero-byte write
// gives false.
bool writeAll(int pFd, const std::string& pText) {
  size_t done = 0;
  while (done < pText.size()) {
    const ssize_t n = ::write(pFd, pText.data() + done, pText.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool moveToDesktopTrash(const std::string& pPath) {
  if (pPath.empty()) return false;
  // The item's folder made absolute; the item itself is not resolved (a link goes as a link).
  std::string path = pPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  // "docs/" is trimmed to "docs". A path of only slashes ends as "/", whose name is empty and is
  // rejected here.
  if (name.empty() || name == "." || name == "..") return false;
  char resolved[PATH_MAX];
  // Only the folder is resolved by realpath; a link item keeps its own name and is trashed as a
  // link.
  if (!::realpath(folder.c_str(), resolved)) return false;
  const std::string absoluteFolder = resolved;
  const std::string absolute = (absoluteFolder == "/" ? std::string() : absoluteFolder) + "/" + name;

  struct stat item {};
  if (::lstat(absolute.c_str(), &item) != 0) return false;
  const auto trash = chooseTrash(absoluteFolder, item.st_dev);
  if (!trash) return false;
  const auto& [trashFolder, relativeTo] = *trash;

  std::string stored = absolute;
  // For a mount's trash the path below the mount point is stored: with top "/mnt/usb",
  // "/mnt/usb/docs/a.txt" becomes "docs/a.txt". With top "/" only the leading slash is dropped.
  if (!relativeTo.empty() && relativeTo != "/")
    stored = absolute.substr(relativeTo.size() + 1);
  else if (relativeTo == "/")
    stored = absolute.substr(1);

  char date[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // DeletionDate is local time without a zone, as YYYY-MM-DDThh:mm:ss.
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string info = "[Trash Info]\nPath=" + percentEncoded(stored) + "\nDeletionDate=" + date + "\n";

  // Tries names numbered 1 to 9999; when every one is taken the move fails.
  for (int number = 1; number < 10000; ++number) {
    const std::string trashedName = candidateName(name, number);
    const std::string infoFile = trashFolder + "/info/" + trashedName + ".trashinfo";
    const std::string target = trashFolder + "/files/" + trashedName;
    // O_EXCL makes creating the info file the claim on a name. An existing info file moves on to
    // the next number; any other open error ends the move.
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    struct stat taken {};
    // The target in files/ must also be free. An entry there without an info file makes this
    // number be skipped, after the just-made info file is removed.
    const bool free = ::lstat(target.c_str(), &taken) != 0 && errno == ENOENT;
    const bool written = free && writeAll(fd, info);
    const bool closed = ::close(fd) == 0;
    // On any failed step the info file is removed again. Only a taken target leads to the next
    // number; a failed write, close or rename ends with false and the item stays where it was.
    if (free && written && closed && ::rename(absolute.c_str(), target.c_str()) == 0) return true;
    ::unlink(infoFile.c_str());
    if (!free) continue;
    return false;
  }
  return false;
}

}  // namespace vix
