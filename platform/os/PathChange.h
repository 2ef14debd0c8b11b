// Single changes to one name of the file system: one folder made, with the system's own error,
// and the mode bits of a file set by its name or its open descriptor.
#pragma once

#include <sys/types.h>

#include <string>

namespace vix::os {

// Makes the one folder `pNative` (its parent must exist) with `pMode` before the umask; 0 when
// it was made, else the errno (EEXIST when something of that name is there already).
int makeFolder(const std::string& pNative, mode_t pMode);

// Sets the permission bits of what `pNative` names (through links); false when they cannot be set.
bool setMode(const std::string& pNative, mode_t pMode);
// The same for an open file.
bool setMode(int pFd, mode_t pMode);

}  // namespace vix::os
