/*
 * Turns stat results for a path or an open descriptor into PathStatus, and wraps chmod and the
 * extended-attribute calls on open descriptors. pathStatus and openFileStatus share statusFrom, so
 * both fill the fields the same way.
 */
#include "platform/os/FileAttributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

namespace vix::os {

namespace {

PathStatus statusFrom(const struct stat& st) {
  PathStatus status;
  status.folder = S_ISDIR(st.st_mode);
  status.regular = S_ISREG(st.st_mode);
  status.size = static_cast<int64_t>(st.st_size);
  status.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  status.owner = static_cast<uint32_t>(st.st_uid);
  status.device = static_cast<uint64_t>(st.st_dev);
  status.inode = static_cast<uint64_t>(st.st_ino);
  // Only whole seconds are kept; the nanoseconds of both timestamps are dropped.
  status.accessSeconds = static_cast<int64_t>(st.st_atim.tv_sec);
  status.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  return status;
}

}  // namespace

std::optional<PathStatus> pathStatus(const std::string& pNative) {
  struct stat st {};
  if (::stat(pNative.c_str(), &st) != 0) return std::nullopt;
  return statusFrom(st);
}

std::optional<PathStatus> openFileStatus(int pFd) {
  struct stat st {};
  if (::fstat(pFd, &st) != 0) return std::nullopt;
  return statusFrom(st);
}

bool setPermissions(const std::string& pNative, uint32_t pPermissions) {
  return ::chmod(pNative.c_str(), static_cast<mode_t>(pPermissions)) == 0;
}

std::optional<std::string> attributeOf(int pFd, const char* pName, size_t pMaxLength) {
  // The buffer is pMaxLength bytes. A longer value makes fgetxattr fail with ERANGE, which ends up
  // as empty.
  std::string value(pMaxLength, '\0');
  const ssize_t n = ::fgetxattr(pFd, pName, value.data(), value.size());
  // A zero-length value is also reported as empty, so it cannot be told apart from a missing
  // attribute.
  if (n <= 0) return std::nullopt;
  value.resize(static_cast<size_t>(n));
  return value;
}

bool setAttribute(int pFd, const char* pName, std::string_view pValue) {
  // Flags of 0 create the attribute or replace an existing one.
  return ::fsetxattr(pFd, pName, pValue.data(), pValue.size(), 0) == 0;
}

}  // namespace vix::os
