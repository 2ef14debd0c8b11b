// Opening files and reading and writing them at offsets: the descriptor-level calls of the
// file object, the program-version reader and the file tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/SafeFile.h"

namespace vix::os {

enum class FileAccess { read, write, readWrite };

// Opens a file (close-on-exec); `pCreate` makes a missing one with `pCreateMode` (before the
// umask). Empty on failure, errno saying why.
UniqueFd openFile(const std::string& pNative, FileAccess pAccess, bool pCreate = false,
                  uint32_t pCreateMode = 0666);
// Opens without waiting on anything: non-blocking, so that a FIFO or a device cannot hold the
// caller up, never as the controlling terminal, and again when a signal interrupts the open.
// Empty on failure, errno saying why.
UniqueFd openWithoutWaiting(const std::string& pNative, FileAccess pAccess);

// One pread or pwrite at `pOffset`, repeated only when a signal interrupts it: the number of
// bytes, or -1 with errno.
int64_t readAt(int pFd, void* pOut, size_t pLength, int64_t pOffset);
int64_t writeAt(int pFd, const void* pBytes, size_t pLength, int64_t pOffset);

// Closes the descriptor: 0, or the errno of the close's own failure.
int closeFile(UniqueFd pFd);

}  // namespace vix::os
