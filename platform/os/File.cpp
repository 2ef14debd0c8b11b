/*
 * Thin wrappers over open, pread, pwrite and close. They map FileAccess onto open flags and repeat
 * a call that a signal interrupted.
 */
#include "platform/os/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vix::os {

namespace {

int accessFlags(FileAccess pAccess) {
  switch (pAccess) {
    case FileAccess::read:
      return O_RDONLY;
    case FileAccess::write:
      return O_WRONLY;
    // Covers readWrite, which gives O_RDWR.
    default:
      return O_RDWR;
  }
}

}  // namespace

UniqueFd openFile(const std::string& pNative, FileAccess pAccess, bool pCreate, uint32_t pCreateMode) {
  const int flags = accessFlags(pAccess) | (pCreate ? O_CREAT : 0) | O_CLOEXEC;
  // open reads the mode only when O_CREAT is set.
  return UniqueFd(::open(pNative.c_str(), flags, static_cast<mode_t>(pCreateMode)));
}

UniqueFd openWithoutWaiting(const std::string& pNative, FileAccess pAccess) {
  const int flags = accessFlags(pAccess) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd;
  do {
    fd = ::open(pNative.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

int64_t readAt(int pFd, void* pOut, size_t pLength, int64_t pOffset) {
  ssize_t n;
  do {
    n = ::pread(pFd, pOut, pLength, static_cast<off_t>(pOffset));
  } while (n < 0 && errno == EINTR);
  return n;
}

int64_t writeAt(int pFd, const void* pBytes, size_t pLength, int64_t pOffset) {
  ssize_t n;
  do {
    n = ::pwrite(pFd, pBytes, pLength, static_cast<off_t>(pOffset));
  } while (n < 0 && errno == EINTR);
  return n;
}

int closeFile(UniqueFd pFd) {
  if (!pFd) return 0;
  // release() hands the descriptor to close, so UniqueFd does not close it a second time.
  return ::close(pFd.release()) == 0 ? 0 : errno;
}

}  // namespace vix::os
