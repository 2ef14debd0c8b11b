/*
 * Answers questions about a native path with one stat or lstat call each, so each answer reflects
 * the file system at that instant and a failed call reads as false or empty. The private-folder
 * functions share one test: a directory, not a link, owned by the effective user, with no group or
 * other bits. privateFolderFault names the first part that fails, and makePrivateFolder creates
 * that state or narrows an existing own folder to it. makeFolders walks the path prefix by prefix
 * and uses isFolder to skip levels that already exist.
 */
#include "platform/os/FileStatus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vix::os {

bool isFolder(const std::string& pNative) {
  struct stat st {};
  return ::stat(pNative.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& pNative) {
  struct stat st {};
  return ::stat(pNative.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isLink(const std::string& pNative) {
  struct stat st {};
  return ::lstat(pNative.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isOwnFolder(const std::string& pNative, bool pThroughLinks) {
  struct stat st {};
  // Without pThroughLinks, lstat describes the link itself, so a link to a folder fails S_ISDIR.
  const int rc = pThroughLinks ? ::stat(pNative.c_str(), &st) : ::lstat(pNative.c_str(), &st);
  return rc == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool isPrivateFolder(const std::string& pNative) {
  struct stat st {};
  if (::lstat(pNative.c_str(), &st) != 0) return false;
  // Only the group and other bits are tested, so an owner mode such as 0500 still passes; 0750 &
  // 077 gives 050 and is refused.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string privateFolderFault(const std::string& pNative) {
  struct stat st {};
  if (::lstat(pNative.c_str(), &st) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != ::geteuid())
    return "belongs to uid " + std::to_string(st.st_uid) + ", not to this user (uid " +
           std::to_string(::geteuid()) + ")";
  // Unlike isPrivateFolder, all twelve permission bits must equal 0700 here, so 0500 or 02700 is
  // reported as a fault.
  if ((st.st_mode & 07777) != 0700) return "has mode " + modeText(st.st_mode) + ", not 0700";
  return {};
}

bool makePrivateFolder(const std::string& pNative) {
  if (::mkdir(pNative.c_str(), 0700) == 0) return true;
  // Only EEXIST continues; any other mkdir failure, such as a missing parent, is final.
  if (errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(pNative.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // Group or other bits that are present are removed by a chmod to 0700; a folder already free of
  // them is left as it is.
  return (st.st_mode & 077) == 0 || ::chmod(pNative.c_str(), 0700) == 0;
}

bool exists(const std::string& pNative) {
  struct stat st {};
  return ::lstat(pNative.c_str(), &st) == 0;
}

std::string parentFolder(const std::string& pNative) {
  const size_t slash = pNative.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/a/b" gives "/a", "/a" gives "/" and "name" gives "."; a trailing slash is not stripped, so
  // "/a/" gives "/a".
  return slash == 0 ? std::string("/") : pNative.substr(0, slash);
}

std::string modeText(mode_t pMode) {
  char text[8];
  // Four octal digits and the terminator fit the eight-byte buffer; mode 040755 masks to 0755 and
  // prints "0755".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(pMode & 07777));
  return text;
}

std::optional<int64_t> fileSize(const std::string& pNative) {
  struct stat st {};
  if (::stat(pNative.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

std::optional<int64_t> modifiedSeconds(const std::string& pNative) {
  struct stat st {};
  // stat follows links, and a directory gives empty even when stat succeeds.
  if (::stat(pNative.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

bool makeFolders(const std::string& pNative, mode_t pMode) {
  if (pNative.empty()) {
    errno = ENOENT;
    return false;
  }
  int failed = 0;  // the errno of the mkdir that could not make its level
  // The search starts at index 1 so that a leading slash makes no empty first level; for "/a/b"
  // the levels are "/a" and then "/a/b".
  for (size_t slash = pNative.find('/', 1);; slash = pNative.find('/', slash + 1)) {
    const std::string level = slash == std::string::npos ? pNative : pNative.substr(0, slash);
    // EEXIST is tolerated because a level can appear between the isFolder look and mkdir; if that
    // name is not a folder, the final isFolder look reports the failure.
    if (!isFolder(level) && ::mkdir(level.c_str(), pMode) != 0 && errno != EEXIST) {
      failed = errno;
      break;
    }
    if (slash == std::string::npos) break;
  }
  if (isFolder(pNative)) return true;
  // The final look finds the path missing whatever kept it from being made: the caller is told
  // why the level could not be made.
  if (failed != 0) errno = failed;
  return false;
}

}  // namespace vix::os
