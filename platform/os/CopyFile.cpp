/*
 * Opens and describes a plain file to copy from, and wraps the single system calls that a copy
 * loop uses. openCopySource opens without blocking and checks, on the open descriptor, that it is
 * a plain file. It then passes the descriptor and status to copySourceOf, which keeps the size,
 * permission bits and both times. Failures while opening are raised through raiseFileError with
 * the caller's name. The wrappers return system results unchanged.
 */
#include "platform/os/CopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace vix::os {

CopySource openCopySource(const std::string& pNative, const std::string& pNameInErrors) {
  // Never blocking: a FIFO is refused by its type instead of holding the open until a writer comes.
  UniqueFd fd(::open(pNative.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) raiseFileError(errno, pNameInErrors);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) raiseFileError(errno, pNameInErrors);
  // The check runs fstat on the descriptor, so it tests the same file that will be read. A folder,
  // FIFO or device all raise EISDIR.
  if (!S_ISREG(status.st_mode)) raiseFileError(EISDIR, pNameInErrors);
  return copySourceOf(std::move(fd), status);
}

CopySource copySourceOf(UniqueFd pFd, const struct stat& pStatus) {
  CopySource source;
  source.fd = std::move(pFd);
  source.size = static_cast<int64_t>(pStatus.st_size);
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits.
  source.mode = pStatus.st_mode & 07777;
  source.accessed = pStatus.st_atim;
  source.modified = pStatus.st_mtim;
  return source;
}

ssize_t readSome(int pFd, void* pcBuffer, size_t pCount) {
  return ::read(pFd, pcBuffer, pCount);
}

ssize_t writeSome(int pFd, const void* pBuffer, size_t pCount) {
  return ::write(pFd, pBuffer, pCount);
}

ssize_t copyRange(int pInFd, int pOutFd, size_t pCount) {
  // Null offsets make the call use and advance both descriptors' current file offsets.
  return ::copy_file_range(pInFd, nullptr, pOutFd, nullptr, pCount, 0);
}

int64_t openFileSize(int pFd, const std::string& pNameInErrors) {
  struct stat status {};
  if (::fstat(pFd, &status) != 0) raiseFileError(errno, pNameInErrors);
  return static_cast<int64_t>(status.st_size);
}

bool setExtendedAttribute(int pFd, const char* pName, std::string_view pValue) {
  return ::fsetxattr(pFd, pName, pValue.data(), pValue.size(), 0) == 0;
}

std::optional<mode_t> plainFileMode(const std::string& pNative) {
  struct stat status {};
  if (::stat(pNative.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // stat follows links, so a link to a plain file yields that file's bits.
  return status.st_mode & 07777;
}

}  // namespace vix::os
