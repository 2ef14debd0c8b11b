#include "platform/os/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/runtime/Error.h"

namespace vix::winpath {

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
      return 75;  // path/file access error
  }
}

void raiseFileError(int errnum, const std::string& nativePath) {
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

// How much of a replacing file may wait in memory before its writing to the disk starts.
constexpr off_t kWritebackStep = 4 << 20;

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& folder) {
  // Makes the rename itself durable; a file system that cannot sync folders is no failure.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target, mode_t newFileMode) : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/') raiseFileError(EISDIR, target_);
  const size_t slash = target_.find_last_of('/');
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const std::string prefix = target_.substr(0, target_.size() - base.size());
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, ".%08llx~", static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    temporary_ = prefix + "." + base + suffix;
    fd_ = createExclusive(temporary_, newFileMode);
  }
  if (!fd_) raiseFileError(EEXIST, temporary_);
}

ReplacingFile::~ReplacingFile() {
  if (committed_) return;
  fd_.reset();
  ::unlink(temporary_.c_str());
}

void ReplacingFile::write(std::string_view bytes) {
  writeAll(fd_.get(), bytes, temporary_);
  written_ += static_cast<off_t>(bytes.size());
  if (written_ - started_ >= kWritebackStep) {
    // Only started, never waited for here; a file system that cannot do it just flushes
    // everything at the commit.
    ::sync_file_range(fd_.get(), started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
    started_ = written_;
  }
}

void ReplacingFile::commit() {
  struct stat old;
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_.get(), old.st_mode & 07777);
  if (::fsync(fd_.get()) != 0) raiseFileError(errno, temporary_);
  if (::close(fd_.release()) != 0) raiseFileError(errno, temporary_);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) raiseFileError(errno, target_);
  committed_ = true;
  syncFolder(folderOf(target_));
}

void replaceFile(const std::string& target, std::string_view bytes) {
  ReplacingFile file(target);
  file.write(bytes);
  file.commit();
}

}  // namespace vix::winpath
