/*
 * Maps Windows attribute bits onto native permission bits through the OS path status. get derives
 * read-only from the owner's write bit, and set changes only write bits. mode and restoreMode save
 * and put back the full permission bits around a write.
 */
#include "files/FileAttributes.h"

#include "platform/os/FileAttributes.h"

namespace vix::fileattr {

std::optional<int32_t> get(const std::string& nativePath) {
  const std::optional<os::PathStatus> st = os::pathStatus(nativePath);
  if (!st) return std::nullopt;
  // Only the owner's write bit counts, so a file writable by its group alone still reads as
  // read-only.
  const int32_t readOnly = (st->permissions & os::kOwnerWrite) ? 0 : kReadOnly;
  return (st->folder ? kDirectory : kArchive) | readOnly;
}

bool set(const std::string& nativePath, int32_t attributes) {
  const std::optional<os::PathStatus> st = os::pathStatus(nativePath);
  if (!st) return false;
  uint32_t mode = st->permissions;
  if (attributes & kReadOnly) {
    mode &= ~os::kAnyWrite;
  } else {
    mode |= os::kOwnerWrite;
  }
  // When no bit would change, the call succeeds without any permission change being attempted.
  return mode == st->permissions || os::setPermissions(nativePath, mode);
}

std::optional<uint32_t> mode(const std::string& nativePath) {
  const std::optional<os::PathStatus> st = os::pathStatus(nativePath);
  if (!st) return std::nullopt;
  return st->permissions;
}

bool restoreMode(const std::string& nativePath, uint32_t mode) {
  return os::setPermissions(nativePath, mode);
}

}  // namespace vix::fileattr
