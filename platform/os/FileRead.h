// Small files read whole through one descriptor, regular files only: a FIFO or a device is
// refused without blocking on it. And the size and time a cached copy of a file is checked by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vix::os {

struct WholeFile {
  enum class Outcome { read, openFailed, statFailed, notRegular, tooLarge, readFailed };
  Outcome outcome = Outcome::read;
  // The errno of a failed open, fstat or read.
  int error = 0;
  // Read: the bytes, at most `pLimit` + 1 of them, so that a file that grew past the limit
  // after its size was asked shows it.
  std::string bytes;
};

// Opens `pNative` (through links) without blocking, tests that it is a regular file of at most
// `pLimit` bytes and reads it to its end.
WholeFile readRegularFile(const std::string& pNative, uint64_t pLimit);

struct FileStamp {
  int64_t size = 0;
  // Last write in nanoseconds since 1970.
  int64_t modifiedNs = 0;
};

// Size and last write of a regular file (through links); empty for anything else.
std::optional<FileStamp> regularFileStamp(const std::string& pNative);

}  // namespace vix::os
