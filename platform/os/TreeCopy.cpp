/*
 * Reads file times through a cache of open folder handles, resolves a path that may not fully
 * exist, defers the final modes of the folders a copy fills, and removes a leftover file only when
 * no lock holds it. FolderTimes opens a folder through OpenPathCache only when the file asked for
 * lies in another folder than the last. FillingFolders keeps duplicated descriptors, so finish
 * sets modes long after the walk closed its own.
 */
#include "platform/os/TreeCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vix::os {

namespace {

std::string join(const std::string& pFolder, const std::string& pName) {
  return pFolder == "/" ? "/" + pName : pFolder + "/" + pName;
}

std::string parentOf(const std::string& pNative) {
  const size_t slash = pNative.find_last_of('/');
  // "/a/b" gives "/a"; "/a" and a name without a slash give "/".
  return slash == 0 || slash == std::string::npos ? std::string("/") : pNative.substr(0, slash);
}

}  // namespace

std::optional<int64_t> FolderTimes::modified(const std::string& pRelative) {
  if (!tree_) return std::nullopt;
  const size_t slash = pRelative.find_last_of('/');
  const std::string_view folder =
      slash == std::string::npos ? std::string_view() : std::string_view(pRelative).substr(0, slash);
  // A failed open is kept too: the same folder asked again gives empty until another folder is
  // asked.
  if (!open_ || folder != folder_) {
    folder_ = folder;
    open_ = true;
    std::string path = base_;
    // Base "x" and "y/f" open "x/y"; an empty base opens "y".
    if (!folder.empty()) path += (path.empty() ? "" : "/") + folder_;
    std::string problem;
    handle_ = folders_->open(path, problem);
  }
  if (!handle_) return std::nullopt;
  const std::string name = pRelative.substr(slash == std::string::npos ? 0 : slash + 1);
  std::optional<struct stat> status = tree_->status(*handle_, name, false);
  // Without judgeLinks_ a link stays a link and fails the plain-file test below.
  if (status && S_ISLNK(status->st_mode) && judgeLinks_) status = tree_->status(*handle_, name, true);
  if (!status || !S_ISREG(status->st_mode)) return std::nullopt;
  return static_cast<int64_t>(status->st_mtim.tv_sec);
}

RealPath realPathOf(const std::string& pNative) {
  RealPath result;
  std::string existing = pNative, rest;
  struct stat st;
  // Climbs to the longest existing part: for "/a/b/c" with only /a present, rest becomes "b/c" and
  // existing "/a".
  while (existing != "/" && ::stat(existing.c_str(), &st) != 0) {
    const std::string parent = parentOf(existing);
    rest = existing.substr(parent == "/" ? 1 : parent.size() + 1) + (rest.empty() ? "" : "/" + rest);
    existing = parent;
  }
  result.exists = rest.empty();
  char* real = ::realpath(existing.c_str(), nullptr);
  std::string base = real ? std::string(real) : existing;
  std::free(real);
  result.path = rest.empty() ? base : join(base, rest);
  // Identities from the resolved part up to "/"; a level that cannot be stat'ed is left out.
  for (std::string level = base;; level = parentOf(level)) {
    if (::stat(level.c_str(), &st) == 0) result.chain.emplace_back(st.st_dev, st.st_ino);
    if (level == "/") break;
  }
  return result;
}

void FillingFolders::hold(const TreeFolder& pFolder, mode_t pFinal) {
  const std::pair<dev_t, ino_t> id(pFolder.device(), pFolder.inode());
  if (std::find(seen_.begin(), seen_.end(), id) != seen_.end()) return;
  seen_.push_back(id);
  const uid_t self = ::geteuid();
  mode_t now = pFolder.mode();
  if (pFolder.owner() != self) return;
  // 0300 is the owner's write and search bits; a 0555 folder becomes 0755 here. Root skips this,
  // as it may write anyway.
  if (self != 0 && (now & 0300) != 0300) {
    if (::fchmod(pFolder.fd(), now | 0700) != 0) return;
    now |= 0700;
  }
  if ((pFinal & 07777) == now) return;
  // A duplicate, so the mode still reaches the folder after the caller's TreeFolder is closed.
  UniqueFd fd(::fcntl(pFolder.fd(), F_DUPFD_CLOEXEC, 0));
  if (fd) held_.push_back(Held{std::move(fd), pFinal & 07777});
}

void FillingFolders::finish() {
  // Through their own descriptors: no path is walked, so a closed outer folder is in no way.
  for (const Held& held : held_) ::fchmod(held.fd.get(), held.mode);
  held_.clear();
  seen_.clear();
}

bool removeUnlockedFile(const std::string& pNative) {
  const UniqueFd fd(::open(pNative.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  struct stat status;
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // Fails while a writer holds its lock, so a copy under way keeps its temporary.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // Only the file that was found and locked: not one that took its name meanwhile.
  struct stat named;
  if (::lstat(pNative.c_str(), &named) != 0 || named.st_dev != status.st_dev || named.st_ino != status.st_ino)
    return false;
  return ::unlink(pNative.c_str()) == 0;
}

}  // namespace vix::os
