// The mount table and what the system tells of the file systems and devices in it: mounted
// points and their types, free space, and whether a device is removable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vix::os {

struct MountEntry {
  std::string point;  // native folder
  std::string type;   // the file system's type, "ext4", "tmpfs", ...
};

// This process's mount table in its order (a later mount on a point hides an earlier one);
// empty when the table cannot be read.
std::vector<MountEntry> mountTable();

// The bytes an unprivileged user may still write on the file system that holds the path.
std::optional<uint64_t> freeBytes(const std::string& pNative);

// The block device of this number (a PathStatus's device) is removable or attached through
// USB, as the kernel's device tree tells; false when the tree does not know it.
bool isRemovableDevice(uint64_t pDevice);

}  // namespace vix::os
