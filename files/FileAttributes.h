// The Windows attribute bits of a file on a native file system: read-only is a file whose
// owner may not write it; hidden, system and archive have no native form and are neither
// kept nor reported (archive is reported for every file, as Windows sets it on each write).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vix::fileattr {

inline constexpr int32_t kReadOnly = 1;
inline constexpr int32_t kHidden = 2;
inline constexpr int32_t kSystem = 4;
inline constexpr int32_t kDirectory = 16;
inline constexpr int32_t kArchive = 32;

// The bits of an existing file or folder; nothing when it cannot be found.
std::optional<int32_t> get(const std::string& nativePath);
// Read-only takes every write permission away; without it the owner may write again.
// Returns false when the mode cannot be changed.
bool set(const std::string& nativePath, int32_t attributes);

// The exact permission bits, to put a file back as it was after writing to it.
std::optional<uint32_t> mode(const std::string& nativePath);
bool restoreMode(const std::string& nativePath, uint32_t mode);

}  // namespace vix::fileattr
