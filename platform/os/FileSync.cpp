/*
 * Makes written data durable: fsync on a descriptor, or on a folder opened read-only so its names
 * persist; each returns 0 or errno.
 */
#include "platform/os/FileSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/SafeFile.h"

namespace vix::os {

int syncFile(int pFd) {
  return ::fsync(pFd) == 0 ? 0 : errno;
}

int syncFolder(const std::string& pNative) {
  const UniqueFd folder(::open(pNative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return errno;
  return syncFile(folder.get());
}

}  // namespace vix::os
