// The file-system steps of the installer's tree operations that can fail under a user's hands
// (listing an open folder, reading and writing bytes, deleting a file of an open folder)
// and the file system's time resolution: one seam, so that tests fail them on
// purpose. The real calls are those of platform/os.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/CopyFile.h"
#include "platform/os/TreeWalk.h"
#include "platform/winpath/FolderListing.h"

namespace vix::starter {

class InstallerFileIO {
 public:
  virtual ~InstallerFileIO() = default;
  // The names of an open folder (pNativeFolder names it) in the suite's order, links not
  // followed; raises when it cannot be read.
  virtual std::vector<os::TreeNode> listFolder(const os::TreeFolder& pFolder,
                                               const std::string& pNativeFolder) {
    return winpath::listTreeFolder(pFolder, pNativeFolder);
  }
  // As read(2) and write(2): the byte count, or -1 with errno set.
  virtual ssize_t read(int pFd, void* pcBuffer, size_t pCount);
  virtual ssize_t write(int pFd, const void* pBuffer, size_t pCount);
  // As copy_file_range(2) from the current offsets: the bytes copied inside the kernel, 0 at
  // the end of the input, or -1 with errno set; the caller then goes on with read and write
  // from where it stands, which also tells which side failed.
  virtual ssize_t copyRange(int pInFd, int pOutFd, size_t pCount);
  // As unlinkat(2) of the file pName of an open folder (pNativePath names it): 0, or -1 with
  // errno set.
  virtual int unlink(const os::TreeFolder& pFolder, const std::string& pName, const std::string& pNativePath);
  // The seconds by which two file times must differ to tell them apart on the file system that
  // holds a native folder: 2 on FAT, 1 elsewhere.
  virtual int64_t timeResolution(const std::string& pNativeFolder);
};

// The real file system.
InstallerFileIO& defaultInstallerFileIO();

}  // namespace vix::starter
