/*
 * Wraps single system calls on names; each reports success as a bool and leaves errno set on
 * failure.
 */
#include "platform/os/FileTools.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vix::os {

bool removeFile(const std::string& pNative) {
  return ::unlink(pNative.c_str()) == 0;
}

bool removeFolder(const std::string& pNative) {
  return ::rmdir(pNative.c_str()) == 0;
}

bool renameWithoutReplacing(const std::string& pFrom, const std::string& pTo) {
  // RENAME_NOREPLACE makes the test for an existing target and the move one atomic step.
  return ::renameat2(AT_FDCWD, pFrom.c_str(), AT_FDCWD, pTo.c_str(), RENAME_NOREPLACE) == 0;
}

bool mayAccess(const std::string& pNative, unsigned pRights) {
  const int mode = ((pRights & kMayRead) ? R_OK : 0) | ((pRights & kMayWrite) ? W_OK : 0) |
                   ((pRights & kMayEnter) ? X_OK : 0);
  // With no rights asked, F_OK only tests that the name resolves; kMayRead|kMayEnter becomes
  // R_OK|X_OK.
  return ::access(pNative.c_str(), mode == 0 ? F_OK : mode) == 0;
}

}  // namespace vix::os
