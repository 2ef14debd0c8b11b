/*
 * Hands the installer's reads, writes and unlinks straight to the POSIX calls, whose results come
 * back unchanged, and keeps one process-wide instance that callers share by reference.
 */
#include "starter/tmp_InstallerFileIO.h"

#include <unistd.h>

namespace vix {

ssize_t tmp_InstallerFileIO::READ(int pFd, void* pcBuffer, size_t pCount) {
  return ::read(pFd, pcBuffer, pCount);
}

ssize_t tmp_InstallerFileIO::WRITE(int pFd, const void* pBuffer, size_t pCount) {
  return ::write(pFd, pBuffer, pCount);
}

int tmp_InstallerFileIO::UNLINK(const std::string& pNativePath) {
  return ::unlink(pNativePath.c_str());
}

tmp_InstallerFileIO& defaultInstallerFileIO() {
  static tmp_InstallerFileIO io;
  return io;
}

}  // namespace vix
