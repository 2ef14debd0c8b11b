// What stat says of a path or of an open file (kind, size, permission bits, owner, device,
// times), changing the permission bits, and the extended attributes kept on open files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vix::os {

struct PathStatus {
  bool folder = false;
  bool regular = false;  // a plain file
  int64_t size = 0;
  uint32_t permissions = 0;  // the mode's 07777 bits
  uint32_t owner = 0;        // user id
  uint64_t device = 0;       // number of the device that holds it
  uint64_t inode = 0;
  int64_t accessSeconds = 0;  // whole seconds since 1970
  int64_t modifiedSeconds = 0;
};

inline constexpr uint32_t kOwnerWrite = 0200;
inline constexpr uint32_t kAnyWrite = 0222;  // owner, group and others
inline constexpr uint32_t kSticky = 01000;   // a folder whose entries only their owners remove

// Through links. Empty when the path cannot be asked about, errno saying why.
std::optional<PathStatus> pathStatus(const std::string& pNative);
// Of an open descriptor; empty with errno on failure.
std::optional<PathStatus> openFileStatus(int pFd);

// Sets the permission bits (chmod); false with errno on failure.
bool setPermissions(const std::string& pNative, uint32_t pPermissions);

// The value of an extended attribute of an open file; empty when it is missing, empty, longer
// than pMaxLength or cannot be read.
std::optional<std::string> attributeOf(int pFd, const char* pName, size_t pMaxLength);
// Sets (creates or replaces) an extended attribute; false with errno on failure.
bool setAttribute(int pFd, const char* pName, std::string_view pValue);

}  // namespace vix::os
