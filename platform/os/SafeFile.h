// Safe file creation: a new file made exclusively without following a symbolic link, and
// a file replaced by writing a temporary beside it that is flushed and renamed over it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vix::winpath {

// Owns one open file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// The runtime's error for a failed file-system call (53, 58, 61, 70, 75, 76); raised with
// the failing path in the description.
int fileErrorNumber(int errnum);
[[noreturn]] void raiseFileError(int errnum, const std::string& nativePath);

// Creates `nativePath` for writing with O_CREAT|O_EXCL|O_NOFOLLOW. An empty result when
// something of that name exists already (the caller picks another name); every other
// failure raises its file error.
UniqueFd createExclusive(const std::string& nativePath, mode_t mode = 0600);

// Writes all bytes, retrying short writes; raises the file error on failure.
void writeAll(int fd, std::string_view bytes, const std::string& nativePathForErrors);

// A file that replaces `target` only on commit(): the bytes go to a new temporary file in
// the same folder, which commit() flushes, gives the mode of the file it replaces and
// renames over it. Destroyed without commit, the temporary is removed and the target is
// untouched. A symbolic link as target is replaced by the new file, not written through.
// A large file is handed to the disk in steps while it is written, so that the flush of the
// commit waits only for its last part instead of the whole file.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target, mode_t newFileMode = 0666);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  int fd() const { return fd_.get(); }
  const std::string& temporaryPath() const { return temporary_; }
  void write(std::string_view bytes);
  void commit();

 private:
  std::string target_;
  std::string temporary_;
  UniqueFd fd_;
  bool committed_ = false;
  off_t written_ = 0;  // bytes written through write()
  off_t started_ = 0;  // of these, the ones whose writing to the disk was started
};

// Replaces (or creates) `target` with exactly `bytes`, as ReplacingFile does.
void replaceFile(const std::string& target, std::string_view bytes);

}  // namespace vix::winpath
