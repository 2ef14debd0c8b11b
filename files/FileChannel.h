// One open native file of the file object: the five open modes, a byte position, buffered
// line and block reads, and buffered writes that reach the disk no later than close().
//
// Lines end at a carriage return, a line feed right after it belonging to the same end, as
// the runtime's line input reads them. A file opened for output is written to a temporary
// name beside it and renamed over the old file only when close() has written and flushed
// everything, so a failed write never leaves a half-written file under the real name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/SafeFile.h"

namespace vix {

class FileChannel {
 public:
  enum class Mode { Input = 1, Output = 2, Append = 3, Random = 4, Binary = 5 };

  // Opens the native path; failures raise the file system's error (53 missing, 70 denied,
  // 75 a folder or other access error, 76 a missing folder).
  FileChannel(const std::string& pNativePath, Mode pMode);
  // Closes as close() does but reports nothing.
  ~FileChannel();
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  Mode mode() const { return mode_; }
  int64_t size() const { return size_; }
  int64_t offset() const { return pos_; }
  void seek(int64_t pOffset) { pos_ = pOffset; }
  bool atEnd() const { return pos_ >= size_; }

  // The next line without its end; false (and nothing read) at the end of the file.
  bool readLine(std::string& pcLine);
  // Exactly pCount bytes from the position; false and nothing consumed when fewer remain.
  bool read(size_t pCount, std::string& pcBytes);
  void write(std::string_view pBytes);

  // Writes what is buffered and, for output, puts the new file in place. Raises the file
  // error when anything fails; the channel is closed afterwards either way.
  void close();

 private:
  void hFlush();
  bool hFill();  // loads the read buffer at the position; false at the end

  Mode mode_;
  std::string path_;
  os::UniqueFd fd_;
  std::unique_ptr<os::ReplacingFile> replacing_;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  std::string readBuffer_;
  int64_t readStart_ = 0;
  std::string writeBuffer_;
  int64_t writeStart_ = 0;
};

}  // namespace vix
