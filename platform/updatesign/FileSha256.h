// The SHA-256 of a file while another part of the program writes it: a worker thread reads what
// has been written through the file's descriptor and hashes it, so the writing thread only says
// how far the file has grown, and checking a downloaded file costs the download no second pass.
//
// The worker reads through a read-only descriptor of its own, opened again from the writer's
// (which may be write-only, and may be closed once the object exists), and touches nothing but
// that and its own hash state; the program's one thread keeps everything else.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/updatesign/UpdateSign.h"

namespace vix::updatesign {

class FileSha256 {
 public:
  explicit FileSha256(int pFd);
  ~FileSha256();
  FileSha256(const FileSha256&) = delete;
  FileSha256& operator=(const FileSha256&) = delete;

  // The file now holds pTotal bytes from its start (never fewer than before).
  void grown(uint64_t pTotal);
  // Waits until every byte written is hashed: the digest as 64 lower-case hex digits, or nothing
  // when the file could not be read back. Call once, after the last write.
  std::optional<std::string> finish();

 private:
  void run();

  // Closes the reading descriptor with the object, also when a later member's set-up throws.
  struct ReadingFd {
    const int fd;  // -1 when the file could not be opened for reading
    ~ReadingFd();
  };

  const ReadingFd fd_;  // first, so that it is given back whatever fails after it
  Sha256 sha_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  uint64_t written_ = 0;
  uint64_t hashed_ = 0;
  bool waiting_ = false;
  bool finishing_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  bool failed_ = false;
  std::thread worker_;
};

}  // namespace vix::updatesign
