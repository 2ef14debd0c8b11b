/*
 * Reads a whole plain file into memory under a byte limit, and gives the size and nanosecond
 * modification stamp of a plain file. readRegularFile opens without blocking and refuses anything
 * that is not a plain file, or whose stat size is over the limit. It then reads until end of file.
 * Each failure clears the bytes and records an outcome and errno.
 */
#include "platform/os/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/SafeFile.h"

namespace vix::os {

WholeFile readRegularFile(const std::string& pNative, uint64_t pLimit) {
  WholeFile result;
  const auto fail = [&](WholeFile::Outcome pOutcome, int pError) {
    result.outcome = pOutcome;
    result.error = pError;
    result.bytes.clear();
    return result;
  };
  UniqueFd fd(::open(pNative.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return fail(WholeFile::Outcome::openFailed, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(WholeFile::Outcome::statFailed, errno);
  if (!S_ISREG(info.st_mode)) return fail(WholeFile::Outcome::notRegular, 0);
  // Checking the size before reading avoids allocating for a file already known to be too large.
  if (static_cast<uint64_t>(info.st_size) > pLimit) return fail(WholeFile::Outcome::tooLarge, 0);
  // Room for the size found plus one byte, which tells a file that has grown; more only if
  // it has, up to one byte past the limit.
  const uint64_t most = pLimit + 1;
  // For example, with a limit of 100, a 40-byte file gets a 41-byte buffer and a 100-byte file
  // gets 101.
  result.bytes.resize(static_cast<size_t>(std::min<uint64_t>(uint64_t(info.st_size) + 1, most)));
  size_t filled = 0;
  while (true) {
    if (filled == result.bytes.size()) {
      // A full buffer of pLimit + 1 bytes means the file grew past the limit. Reading stops there,
      // so the result holds one byte more than the limit.
      if (filled >= most) break;
      // The buffer doubles when full but is capped: 41 full becomes 82, then 101 with a limit of
      // 100.
      result.bytes.resize(static_cast<size_t>(std::min<uint64_t>(uint64_t(filled) * 2, most)));
    }
    const ssize_t n = ::read(fd.get(), result.bytes.data() + filled, result.bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(WholeFile::Outcome::readFailed, errno);
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  // The buffer is trimmed to the bytes actually read, which drops the spare byte when the file did
  // not grow.
  result.bytes.resize(filled);
  return result;
}

std::optional<FileStamp> regularFileStamp(const std::string& pNative) {
  struct stat info {};
  if (::stat(pNative.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // The stamp is in nanoseconds: 5 s and 250 ns give 5000000250.
  return FileStamp{int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace vix::os
