// Waiting for the disk: until a file's bytes, or a folder's names, are stored, so that what a
// program reports as written survives a power cut.
#pragma once

#include <string>

namespace vix::os {

// 0, or the errno of the failure.
int syncFile(int pFd);
int syncFolder(const std::string& pNative);

}  // namespace vix::os
