// A file's bytes copied onto another: the source opened with what a copy takes from it, the
// single steps a copy loop goes through, and the touches of a copy's descriptor and mode.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/SafeFile.h"

namespace vix::os {

// An open plain file to copy from, with what its copy takes over.
struct CopySource {
  UniqueFd fd;
  int64_t size = 0;
  mode_t mode = 0;  // permission bits (07777)
  timespec accessed{};
  timespec modified{};
};

// Opens a plain file (through links) for reading, without blocking on a FIFO. Raises the file error naming
// `pNameInErrors`; anything but a plain file raises the error of a folder.
CopySource openCopySource(const std::string& pNative, const std::string& pNameInErrors);
// A plain file already open, with its status.
CopySource copySourceOf(UniqueFd pFd, const struct stat& pStatus);

// As read(2), write(2) and copy_file_range(2) from the current offsets: the byte count, or -1
// with errno set.
ssize_t readSome(int pFd, void* pcBuffer, size_t pCount);
ssize_t writeSome(int pFd, const void* pBuffer, size_t pCount);
ssize_t copyRange(int pInFd, int pOutFd, size_t pCount);

// The size of an open file; raises the file error naming `pNameInErrors`.
int64_t openFileSize(int pFd, const std::string& pNameInErrors);

// Sets an extended attribute of an open file; false when the file system refuses it.
bool setExtendedAttribute(int pFd, const char* pName, std::string_view pValue);

// The permission bits (07777) of a plain file through links; empty for anything else.
std::optional<mode_t> plainFileMode(const std::string& pNative);

}  // namespace vix::os
