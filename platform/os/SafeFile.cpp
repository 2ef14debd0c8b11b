#include "platform/os/SafeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "platform/os/FileStatus.h"
#include "platform/os/TemporaryBeside.h"
#include "platform/os/TreeWalk.h"
#include "platform/runtime/Error.h"

namespace vix::os {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int fileErrorNumber(int errnum) {
  switch (errnum) {
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return err::kPermissionDenied;
    case EEXIST:
      return 58;  // file already exists
    case ENOSPC:
    case EDQUOT:
      return 61;  // disk full
    default:
      return err::kPathFileAccess;
  }
}

namespace {
thread_local int gLastFileErrno = 0;
}  // namespace

int lastFileErrno() {
  return gLastFileErrno;
}

void raiseFileError(int errnum, const std::string& nativePath) {
  gLastFileErrno = errnum;
  const int number = fileErrorNumber(errnum);
  raise(number, "FILE", standardDescription(number) + ": " + nativePath);
}

UniqueFd createExclusive(const std::string& nativePath, mode_t mode) {
  for (;;) {
    const int fd = ::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return UniqueFd(fd);
    if (errno == EINTR) continue;
    if (errno == EEXIST) return UniqueFd();
    // With O_CREAT a missing name can only be a missing folder.
    raiseFileError(errno == ENOENT ? ENOTDIR : errno, nativePath);
  }
}

void writeAll(int fd, std::string_view bytes, const std::string& nativePathForErrors) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseFileError(errno, nativePathForErrors);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

namespace {

// How much of a replacing file may wait in memory before a step flush is asked for.
constexpr off_t kWritebackStep = 4 << 20;

void syncFolder(const std::string& folder) {
  // Makes the rename itself durable; a file system that cannot sync folders is no failure.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

// Whether an open file can be given a name through its /proc entry (linkat of an anonymous file).
bool procLinksWork() {
  static const bool works = ::access("/proc/self/fd", X_OK) == 0;
  return works;
}

uint64_t randomNumber() {
  thread_local std::mt19937_64 random(std::random_device{}());
  return random();
}

}  // namespace

// Flushes one open file (fdatasync) on a thread of its own each time the writer has added a
// step. Each flush takes whatever has been written by then, so a slow disk only makes the steps
// larger and the writer never waits for one. A flush's error is kept for the commit: the kernel
// reports it to one flush of the file only.
class StepFlusher {
 public:
  explicit StepFlusher(int pFd) : fd_(pFd), thread_([this] { run(); }) {}
  StepFlusher(const StepFlusher&) = delete;
  StepFlusher& operator=(const StepFlusher&) = delete;
  ~StepFlusher() { finish(); }

  void ask() {
    {
      const std::lock_guard lock(mutex_);
      pending_ = true;
    }
    wake_.notify_one();
  }

  // Waits for the flush under way, if any; the first error of all flushes, or 0.
  int finish() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || pending_; });
      if (stop_) return;
      pending_ = false;
      lock.unlock();
      const int failure = ::fdatasync(fd_) == 0 ? 0 : errno;
      lock.lock();
      if (failure != 0 && error_ == 0) error_ = failure;
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;  // a step was added since the last flush began
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;  // last, so that it starts once the rest is there
};

namespace {

ReplaceOptions withNewFileMode(mode_t pMode) {
  ReplaceOptions options;
  options.newFileMode = pMode;
  return options;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target, mode_t newFileMode)
    : ReplacingFile(std::move(target), withNewFileMode(newFileMode)) {}

ReplacingFile::ReplacingFile(std::string target, ReplaceOptions options)
    : target_(std::move(target)), options_(std::move(options)) {
  if (target_.empty() || target_.back() == '/') fail(EISDIR, target_);
  if (options_.sweepFolder) sweepTemporariesOnce(parentFolder(target_));
  if (options_.keepTargetMode && !options_.mode) {
    // The file takes the mode of the one it replaces only at the commit: until then the bytes
    // (of a private file, say) are readable by the owner alone.
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) options_.newFileMode &= 0600;
  }
  if (options_.anonymous && procLinksWork()) {
    const std::string folder = target_.substr(0, target_.find_last_of('/') + 1);
    fd_ = UniqueFd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, options_.newFileMode));
    if (fd_) {
      anonymous_ = true;
      return;
    }
  }
  for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
    const uint64_t random = randomNumber();
    temporary_ =
        options_.temporaryName ? options_.temporaryName(target_, random) : temporaryBeside(target_, random);
    if (options_.nameInErrors.empty()) {
      fd_ = createExclusive(temporary_, options_.newFileMode);
    } else {
      try {
        fd_ = createExclusive(temporary_, options_.newFileMode);
      } catch (const VixError& error) {
        raise(error.number(), "FILE", standardDescription(error.number()) + ": " + options_.nameInErrors);
      }
    }
    if (fd_ && options_.lockTemporary && !lockNewTemporary()) fd_.reset();
  }
  if (!fd_) fail(EEXIST, temporary_);
}

bool ReplacingFile::lockNewTemporary() {
  // Between the creation and the lock another process's sweep may have taken the new file for a
  // leftover: then it is that sweep's (or already gone), and another name is tried.
  UniqueFd lock(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!lock) {
    const int error = errno;
    fd_.reset();
    ::unlink(temporary_.c_str());
    fail(error, temporary_);
  }
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    // A file system without locks (ENOLCK, EINVAL) keeps the file unlocked; a sweep takes it
    // only where locks work.
    return errno != EWOULDBLOCK && errno != EINTR;
  }
  struct stat status;
  if (::fstat(lock.get(), &status) != 0 || status.st_nlink == 0) return false;
  lock_ = std::move(lock);
  return true;
}

ReplacingFile::~ReplacingFile() {
  steps_.reset();  // before the descriptor it flushes
  fd_.reset();
  if (!committed_ && !anonymous_) ::unlink(temporary_.c_str());
  lock_.reset();  // only once the temporary is gone
}

void ReplacingFile::fail(int errnum, const std::string& nativePath) const {
  raiseFileError(errnum, options_.nameInErrors.empty() ? nativePath : options_.nameInErrors);
}

void ReplacingFile::write(std::string_view bytes) {
  writeAll(fd_.get(), bytes, options_.nameInErrors.empty() ? temporary_ : options_.nameInErrors);
  // Bytes after a prepare() make it void: the commit finishes and flushes the file again.
  prepared_ = false;
  written_ += static_cast<off_t>(bytes.size());
  if (options_.writebackSteps && options_.sync != ReplaceOptions::Sync::none &&
      written_ - stepped_ >= kWritebackStep) {
    stepped_ = written_;
    if (!steps_) {
      try {
        steps_ = std::make_unique<StepFlusher>(fd_.get());
      } catch (const std::system_error&) {
        return;  // no thread to be had: the commit flushes it all
      }
    }
    steps_->ask();
  }
}

void ReplacingFile::endSteps() {
  if (!steps_) return;
  const int error = steps_->finish();
  steps_.reset();
  if (stepError_ == 0) stepError_ = error;
}

void ReplacingFile::closeFile() {
  if (anonymous_ || !fd_) return;
  closeDescriptor(temporary_);
}

void ReplacingFile::closeDescriptor(const std::string& nativePathForErrors) {
  // The flusher works on this descriptor: it ends first, whatever came before, so that it never
  // flushes a closed descriptor or one that another file got since.
  endSteps();
  if (::close(fd_.release()) != 0) fail(errno, nativePathForErrors);
}

void ReplacingFile::prepare() {
  if (prepared_) return;
  const std::string& self = anonymous_ ? target_ : temporary_;  // what errors of the file name
  endSteps();
  if (stepError_ != 0) fail(stepError_, self);
  if (options_.expectedSize) {
    struct stat written;
    if ((fd_ ? ::fstat(fd_.get(), &written) : ::stat(temporary_.c_str(), &written)) != 0) fail(errno, self);
    if (written.st_size != *options_.expectedSize) {
      raise(err::kPathFileAccess, "FILE",
            "The copy holds " + std::to_string(written.st_size) + " of " +
                std::to_string(*options_.expectedSize) +
                " bytes: " + (options_.nameInErrors.empty() ? self : options_.nameInErrors));
    }
  }
  if (options_.mode) {
    if ((fd_ ? ::fchmod(fd_.get(), *options_.mode) : ::chmod(temporary_.c_str(), *options_.mode)) != 0)
      fail(errno, self);
  } else if (options_.keepTargetMode) {
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      if (fd_)
        ::fchmod(fd_.get(), old.st_mode & 07777);
      else
        ::chmod(temporary_.c_str(), old.st_mode & 07777);
    }
  }
  if (options_.times) {
    const struct timespec times[2] = {options_.accessed.value_or(*options_.times), *options_.times};
    if ((fd_ ? ::futimens(fd_.get(), times) : ::utimensat(AT_FDCWD, temporary_.c_str(), times, 0)) != 0)
      fail(errno, self);
  }
  if (options_.finish && fd_) options_.finish(fd_.get());
  if (options_.sync != ReplaceOptions::Sync::none && fd_ && ::fsync(fd_.get()) != 0) fail(errno, self);
  prepared_ = true;
}

void ReplacingFile::commit() {
  prepare();
  if (anonymous_) {
    const std::string link = descriptorPath(fd_.get());
    if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0)
      fail(errno, target_);
    committed_ = true;
    closeDescriptor(target_);
  } else if (!options_.replaceExisting) {
    if (fd_) closeDescriptor(temporary_);
    if (::link(temporary_.c_str(), target_.c_str()) != 0) fail(errno, target_);
    committed_ = true;
    ::unlink(temporary_.c_str());
  } else {
    if (fd_) closeDescriptor(temporary_);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno, target_);
    committed_ = true;
  }
  lock_.reset();
  if (options_.sync == ReplaceOptions::Sync::fileAndFolder) syncFolder(parentFolder(target_));
}

void replaceFile(const std::string& target, std::string_view bytes) {
  ReplacingFile file(target);
  file.write(bytes);
  file.commit();
}

}  // namespace vix::os
