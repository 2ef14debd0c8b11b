// What the file tools ask about a drive: its free bytes (statvfs of the drive's folder) and
// its kind as a Windows drive type code, found from the mount table; and whether a folder is
// a mount point, where walking up to remove empty parents stops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vix::driveinfo {

inline constexpr int32_t kUnknown = 0;
inline constexpr int32_t kNoRoot = 1;
inline constexpr int32_t kRemovable = 2;
inline constexpr int32_t kFixed = 3;
inline constexpr int32_t kRemote = 4;
inline constexpr int32_t kCdRom = 5;
inline constexpr int32_t kRamDisk = 6;

// Bytes this user may still write on the file system of a native folder; nothing on failure.
std::optional<uint64_t> freeBytes(const std::string& nativeFolder);

// The drive type of the file system that holds a native folder: 1 when the folder does not
// exist; network file systems 4, CD and DVD formats 5, memory file systems 6, a block device
// that its kernel calls removable or that hangs on USB 2, any other 3.
int32_t driveType(const std::string& nativeFolder);

// A folder on which another file system is mounted, or the root of the whole tree.
bool isMountPoint(const std::string& nativeFolder);

// The file system type and the mount point of the mount that holds a native path (the
// longest mount point that is a prefix of it).
struct Mount {
  std::string point;
  std::string type;
};
std::optional<Mount> mountOf(const std::string& nativePath);

}  // namespace vix::driveinfo
