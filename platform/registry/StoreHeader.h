// The first bytes of a store file, mapped read-only once per file and process and shared by its
// connections, so that a read can look at the header without a lock or a system call.
//
// The file's descriptor stays open while any connection of the process maps it: POSIX locks
// belong to the process, and closing any descriptor of a file drops every lock the process holds
// on it, those SQLite holds for other connections too (in WAL mode one between transactions,
// without which the last other program to close the file takes its WAL away). So the mapping is
// let go only with its last user, after that user's connection has closed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vix::registry {

class StoreHeader {
 public:
  static constexpr size_t kBytes = 100;

  // The mapping of the file at `path` (never followed through a link), shared with the other
  // users of the same file; null when the file cannot be opened.
  static std::shared_ptr<const StoreHeader> map(const std::string& path);

  ~StoreHeader();
  StoreHeader(const StoreHeader&) = delete;
  StoreHeader& operator=(const StoreHeader&) = delete;

  // Null when the file was shorter than its header or could not be mapped.
  const unsigned char* bytes() const { return bytes_; }

 private:
  StoreHeader(int fd, const unsigned char* bytes) : fd_(fd), bytes_(bytes) {}

  int fd_;
  const unsigned char* bytes_;
};

}  // namespace vix::registry
