/*
 * Wraps one native file as a byte position with separate read and write buffers. Reads go through
 * hFill, which flushes pending writes and then loads a block at the position. Writes collect in
 * writeBuffer_ until they stop being contiguous or fill a block. Output mode writes into a
 * ReplacingFile that close() commits after the last flush; the other modes use a plain descriptor.
 * size_ is tracked in memory and grows with each write, so atEnd and read limits already count
 * unflushed bytes.
 */
#include "files/FileChannel.h"

#include <cerrno>
#include <cstring>

#include "platform/os/File.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/FileTools.h"

namespace vix {

namespace {

// Size of each read block, and the buffered-write size at which writes are flushed.
constexpr size_t kBlock = 64 * 1024;

// Input opens read-only and Append write-only; Random and Binary open for both. Output returns
// from the constructor before this is called.
os::FileAccess accessFor(FileChannel::Mode pMode) {
  switch (pMode) {
    case FileChannel::Mode::Input:
      return os::FileAccess::read;
    case FileChannel::Mode::Append:
      return os::FileAccess::write;
    default:
      return os::FileAccess::readWrite;
  }
}

}  // namespace

FileChannel::FileChannel(const std::string& pNativePath, Mode pMode) : mode_(pMode), path_(pNativePath) {
  if (mode_ == Mode::Output) {
    // The old file is replaced at close; one that could not be written now must fail now.
    if (const std::optional<os::PathStatus> st = os::pathStatus(path_)) {
      if (st->folder) os::raiseFileError(EISDIR, path_);
      if (!os::mayAccess(path_, os::kMayWrite)) os::raiseFileError(errno, path_);
    }
    os::ReplaceOptions options;
    options.nameInErrors = path_;  // the file being written, not its temporary
    replacing_ = std::make_unique<os::ReplacingFile>(path_, std::move(options));
    return;
  }
  // Every mode except Input asks the open to create the file.
  fd_ = os::openFile(path_, accessFor(mode_), mode_ != Mode::Input);
  // Records and bytes may still be read from a file that cannot be written.
  if (!fd_ && (errno == EACCES || errno == EROFS) && (mode_ == Mode::Random || mode_ == Mode::Binary)) {
    // The channel falls back to read-only, so later writes fail when they are flushed.
    fd_ = os::openFile(path_, os::FileAccess::read);
  }
  // In a creating mode a missing entry can only be a missing folder, so it is reported as ENOTDIR
  // rather than as a missing file.
  if (!fd_) os::raiseFileError(errno == ENOENT && mode_ != Mode::Input ? ENOTDIR : errno, path_);
  const std::optional<os::PathStatus> st = os::openFileStatus(fd_.get());
  if (!st) os::raiseFileError(errno, path_);
  if (st->folder) os::raiseFileError(EISDIR, path_);
  size_ = st->size;
  // Append starts at the end of the file, though seek can still move the position.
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
  // Pending writes must reach the file before the read; otherwise the loaded block would lack
  // them.
  hFlush();
  readBuffer_.resize(kBlock);
  // In Output mode reads come from the replacement's descriptor, which holds what has been written
  // so far.
  const int fd = replacing_ ? replacing_->fd() : fd_.get();
  const int64_t n = os::readAt(fd, readBuffer_.data(), kBlock, pos_);
  if (n < 0) {
    const int e = errno;
    readBuffer_.clear();
    os::raiseFileError(e, path_);
  }
  readBuffer_.resize(static_cast<size_t>(n));
  readStart_ = pos_;
  // A short read leaves a smaller buffer, and zero bytes means the position is at or past the end
  // of the file.
  return n > 0;
}

bool FileChannel::readLine(std::string& pcLine) {
  if (atEnd()) return false;
  pcLine.clear();
  for (;;) {
    // The buffer is reloaded whenever the position leaves the loaded block, which also covers a
    // seek.
    if (pos_ < readStart_ || pos_ >= readStart_ + static_cast<int64_t>(readBuffer_.size())) {
      if (!hFill()) return true;  // the last line has no end
    }
    const char* begin = readBuffer_.data() + (pos_ - readStart_);
    const size_t left = readBuffer_.size() - static_cast<size_t>(pos_ - readStart_);
    const void* cr = std::memchr(begin, '\r', left);
    // With no CR in the rest of the block, all of it joins the line and the loop loads the next
    // block.
    if (!cr) {
      pcLine.append(begin, left);
      pos_ += static_cast<int64_t>(left);
      continue;
    }
    const size_t length = static_cast<const char*>(cr) - begin;
    pcLine.append(begin, length);
    // Steps past the CR. For example, "AB\r\nC" gives "AB" with the position at 4 after the LF
    // check, and the next call gives "C".
    pos_ += static_cast<int64_t>(length) + 1;
    // The line feed of a CR LF pair belongs to this line's end.
    if (pos_ < size_) {
      // A CR that is the last byte of the block needs the next block loaded to see whether a LF
      // follows.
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
  // The bytes left are checked against the in-memory size first, so a request longer than what
  // remains fails before anything is read. A negative position always fails.
  if (pos_ < 0 || static_cast<uint64_t>(size_ - std::min(size_, pos_)) < pCount) return false;
  pcBytes.reserve(pCount);
  while (pcBytes.size() < pCount) {
    if (pos_ < readStart_ || pos_ >= readStart_ + static_cast<int64_t>(readBuffer_.size())) {
      if (!hFill()) {
        // If the end arrives early because the file shrank, the position is put back and nothing
        // is consumed.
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
  // An Input channel refuses any write with a bad-descriptor error.
  if (mode_ == Mode::Input) os::raiseFileError(EBADF, path_);
  if (pBytes.empty()) return;
  // The read buffer is dropped because it may hold bytes that this write replaces.
  readBuffer_.clear();
  // A write that does not continue the buffered run flushes it first, so the buffer always covers
  // one contiguous range starting at writeStart_.
  if (!writeBuffer_.empty() && pos_ != writeStart_ + static_cast<int64_t>(writeBuffer_.size())) hFlush();
  if (writeBuffer_.empty()) writeStart_ = pos_;
  writeBuffer_.append(pBytes);
  pos_ += static_cast<int64_t>(pBytes.size());
  size_ = std::max(size_, pos_);
  // Flushing at a block's size bounds the buffer, though a single large write may exceed it.
  if (writeBuffer_.size() >= kBlock) hFlush();
}

void FileChannel::hFlush() {
  if (writeBuffer_.empty()) return;
  const int fd = replacing_ ? replacing_->fd() : fd_.get();
  std::string_view rest(writeBuffer_);
  int64_t at = writeStart_;
  while (!rest.empty()) {
    // The loop is needed because a positioned write may store fewer bytes than asked.
    const int64_t n = os::writeAt(fd, rest.data(), rest.size(), at);
    if (n < 0) {
      const int e = errno;
      // The buffer is cleared before raising, so a later flush or close does not retry the failed
      // bytes.
      writeBuffer_.clear();
      os::raiseFileError(e, path_);
    }
    rest.remove_prefix(static_cast<size_t>(n));
    at += n;
  }
  writeBuffer_.clear();
}

void FileChannel::close() {
  // A second close, or a close after a failed one, does nothing.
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
  if (!fd_) return;
  // closeFile takes the descriptor, so fd_ is empty afterwards even when an error is raised.
  const int closeError = os::closeFile(std::move(fd_));
  if (closeError != 0 && mode_ != Mode::Input) os::raiseFileError(closeError, path_);
}

}  // namespace vix
