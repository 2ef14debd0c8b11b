/*
 * Passes the file steps straight to platform/os. It works out the time resolution from the type of
 * the mount that holds a folder, or that will hold it.
 */
#include "starter/installer/InstallerFileIO.h"

#include <optional>

#include "files/DriveInfo.h"
#include "platform/os/CopyFile.h"
#include "platform/os/FileStatus.h"
#include "platform/os/FileTools.h"

namespace vix::starter {

ssize_t InstallerFileIO::read(int pFd, void* pcBuffer, size_t pCount) {
  return os::readSome(pFd, pcBuffer, pCount);
}

ssize_t InstallerFileIO::write(int pFd, const void* pBuffer, size_t pCount) {
  return os::writeSome(pFd, pBuffer, pCount);
}

ssize_t InstallerFileIO::copyRange(int pInFd, int pOutFd, size_t pCount) {
  return os::copyRange(pInFd, pOutFd, pCount);
}

int InstallerFileIO::unlink(const os::TreeFolder& pFolder, const std::string& pName, const std::string&) {
  return os::FolderTree::remove(pFolder, pName, false);
}

int64_t InstallerFileIO::timeResolution(const std::string& pNativeFolder) {
  // A folder still to be made will lie on the file system of its nearest existing parent.
  std::string existing = pNativeFolder;
  // For example, with only "/mnt/usb" existing, "/mnt/usb/new/sub" shrinks to "/mnt/usb/new" and
  // then to "/mnt/usb". A path with no slash, or only a leading one, becomes "/".
  while (existing.size() > 1 && !os::isFolder(existing)) {
    const size_t slash = existing.find_last_of('/');
    existing = slash == 0 || slash == std::string::npos ? std::string("/") : existing.substr(0, slash);
  }
  const std::optional<driveinfo::Mount> mount = driveinfo::mountOf(existing);
  // When no mount is found, the resolution is taken as one second.
  if (!mount) return 1;
  const std::string& type = mount->type;
  return type == "vfat" || type == "msdos" || type == "fat" || type == "umsdos" ? 2 : 1;
}

InstallerFileIO& defaultInstallerFileIO() {
  // A function-local static, made on the first call and shared by every caller afterwards.
  static InstallerFileIO io;
  return io;
}

}  // namespace vix::starter
