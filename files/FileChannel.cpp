#include "files/FileChannel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vix {

namespace {

constexpr size_t kBlock = 64 * 1024;

int openFlags(FileChannel::Mode pMode) {
  switch (pMode) {
    case FileChannel::Mode::Input:
      return O_RDONLY;
    case FileChannel::Mode::Append:
      return O_WRONLY | O_CREAT;
    default:
      return O_RDWR | O_CREAT;
  }
}

}  // namespace

FileChannel::FileChannel(const std::string& pNativePath, Mode pMode) : mode_(pMode), path_(pNativePath) {
  struct stat st;
  if (mode_ == Mode::Output) {
    // The old file is replaced at close; one that could not be written now must fail now.
    if (::stat(path_.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) os::raiseFileError(EISDIR, path_);
      if (::access(path_.c_str(), W_OK) != 0) os::raiseFileError(errno, path_);
    }
    replacing_ = std::make_unique<os::ReplacingFile>(path_);
    return;
  }
  int fd = ::open(path_.c_str(), openFlags(mode_) | O_CLOEXEC, 0666);
  // Records and bytes may still be read from a file that cannot be written.
  if (fd < 0 && (errno == EACCES || errno == EROFS) && (mode_ == Mode::Random || mode_ == Mode::Binary)) {
    fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) os::raiseFileError(errno == ENOENT && mode_ != Mode::Input ? ENOTDIR : errno, path_);
  fd_.reset(fd);
  if (::fstat(fd, &st) != 0) os::raiseFileError(errno, path_);
  if (S_ISDIR(st.st_mode)) os::raiseFileError(EISDIR, path_);
  size_ = st.st_size;
  if (mode_ == Mode::Append) pos_ = size_;
}

FileChannel::~FileChannel() {
  try {
    close();
  } catch (...) {
    // Destruction reports nothing; an uncommitted replacement leaves the old file as it was.
  }
}

bool FileChannel::hFill() {
  hFlush();
  readBuffer_.resize(kBlock);
  const int fd = replacing_ ? replacing_->fd() : fd_.get();
  ssize_t n;
  do {
    n = ::pread(fd, readBuffer_.data(), kBlock, pos_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int e = errno;
    readBuffer_.clear();
    os::raiseFileError(e, path_);
  }
  readBuffer_.resize(static_cast<size_t>(n));
  readStart_ = pos_;
  return n > 0;
}

bool FileChannel::readLine(std::string& pcLine) {
  if (atEnd()) return false;
  pcLine.clear();
  for (;;) {
    if (pos_ < readStart_ || pos_ >= readStart_ + static_cast<int64_t>(readBuffer_.size())) {
      if (!hFill()) return true;  // the last line has no end
    }
    const char* begin = readBuffer_.data() + (pos_ - readStart_);
    const size_t left = readBuffer_.size() - static_cast<size_t>(pos_ - readStart_);
    const void* cr = std::memchr(begin, '\r', left);
    if (!cr) {
      pcLine.append(begin, left);
      pos_ += static_cast<int64_t>(left);
      continue;
    }
    const size_t length = static_cast<const char*>(cr) - begin;
    pcLine.append(begin, length);
    pos_ += static_cast<int64_t>(length) + 1;
    // The line feed of a CR LF pair belongs to this line's end.
    if (pos_ < size_) {
      if (pos_ >= readStart_ + static_cast<int64_t>(readBuffer_.size())) hFill();
      if (pos_ - readStart_ < static_cast<int64_t>(readBuffer_.size()) &&
          readBuffer_[pos_ - readStart_] == '\n') {
        ++pos_;
      }
    }
    return true;
  }
}

bool FileChannel::read(size_t pCount, std::string& pcBytes) {
  pcBytes.clear();
  if (pos_ < 0 || static_cast<uint64_t>(size_ - std::min(size_, pos_)) < pCount) return false;
  pcBytes.reserve(pCount);
  while (pcBytes.size() < pCount) {
    if (pos_ < readStart_ || pos_ >= readStart_ + static_cast<int64_t>(readBuffer_.size())) {
      if (!hFill()) {
        pos_ -= static_cast<int64_t>(pcBytes.size());
        pcBytes.clear();
        return false;
      }
    }
    const size_t at = static_cast<size_t>(pos_ - readStart_);
    const size_t take = std::min(pCount - pcBytes.size(), readBuffer_.size() - at);
    pcBytes.append(readBuffer_, at, take);
    pos_ += static_cast<int64_t>(take);
  }
  return true;
}

void FileChannel::write(std::string_view pBytes) {
  if (mode_ == Mode::Input) os::raiseFileError(EBADF, path_);
  if (pBytes.empty()) return;
  readBuffer_.clear();
  if (!writeBuffer_.empty() && pos_ != writeStart_ + static_cast<int64_t>(writeBuffer_.size())) hFlush();
  if (writeBuffer_.empty()) writeStart_ = pos_;
  writeBuffer_.append(pBytes);
  pos_ += static_cast<int64_t>(pBytes.size());
  size_ = std::max(size_, pos_);
  if (writeBuffer_.size() >= kBlock) hFlush();
}

void FileChannel::hFlush() {
  if (writeBuffer_.empty()) return;
  const int fd = replacing_ ? replacing_->fd() : fd_.get();
  std::string_view rest(writeBuffer_);
  int64_t at = writeStart_;
  while (!rest.empty()) {
    const ssize_t n = ::pwrite(fd, rest.data(), rest.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      writeBuffer_.clear();
      os::raiseFileError(e, path_);
    }
    rest.remove_prefix(static_cast<size_t>(n));
    at += n;
  }
  writeBuffer_.clear();
}

void FileChannel::close() {
  if (!fd_ && !replacing_) return;
  try {
    hFlush();
    if (replacing_) replacing_->commit();
  } catch (...) {  // any failure: the channel is closed all the same, the error goes on
    replacing_.reset();
    fd_.reset();
    throw;
  }
  replacing_.reset();
  // A descriptor that only read has nothing to lose at close.
  if (fd_ && ::close(fd_.release()) != 0 && mode_ != Mode::Input) os::raiseFileError(errno, path_);
}

}  // namespace vix
