/*
 * The lock lasts as long as file_ stays open: release or the destructor closes the descriptor,
 * which drops the flock, and the kernel drops it when the process ends.
 */
#include "platform/os/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime/Error.h"

namespace vix::os {

InstanceLock::~InstanceLock() {
  release();
}

bool InstanceLock::acquire(const std::string& pFolder, const std::string& pName,
                           const std::string& pWhyNone) {
  // A second acquire while the lock is held succeeds without opening another descriptor.
  if (held()) return true;
  if (pFolder.empty())
    raise(err::kPathNotFound, "INSTANCE.LOCK",
          "No private runtime folder for the instance lock" +
              (pWhyNone.empty() ? std::string() : ": " + pWhyNone));
  const std::string path = pFolder + "/" + pName + ".lock";
  // O_NOFOLLOW makes the open fail when the lock name is a symbolic link.
  const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file < 0)
    raise(err::kPathNotFound, "INSTANCE.LOCK",
          "The instance lock cannot be opened: " + path + ": " + std::strerror(errno));
  int result = 0;
  // Retried on EINTR; LOCK_NB makes a lock held elsewhere fail with EWOULDBLOCK instead of
  // blocking.
  do {
    result = ::flock(file, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(file);
    // Contention is a plain false and any other flock error raises; in both cases the descriptor
    // has already been closed.
    if (error == EWOULDBLOCK) return false;
    raise(err::kPathNotFound, "INSTANCE.LOCK", "The instance lock cannot be taken: " + path);
  }
  file_ = file;
  return true;
}

void InstanceLock::release() {
  if (file_ >= 0) ::close(file_);
  file_ = -1;
}

}  // namespace vix::os
