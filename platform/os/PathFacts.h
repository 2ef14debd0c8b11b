// Facts about one name of the file system that the desktop services decide by: whether
// anything is found through it, whether it is a program this user may run, its device and
// the identity of what it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vix::os {

// Something is found through the name: a dangling link is not.
bool existsThroughLinks(const std::string& pNative);
// A plain file (through links) that this process may execute.
bool isExecutableFile(const std::string& pNative);
// The device that holds what the name names, through links or of the name itself; empty
// when it cannot be asked about. Two names on one device lie on the same mount.
std::optional<uint64_t> deviceOf(const std::string& pNative, bool pThroughLinks);

// Device and inode: the same for every name of one file, kept when it is renamed.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const std::string& pNative, bool pThroughLinks);

}  // namespace vix::os
