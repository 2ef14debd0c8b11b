#include "starter/check/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/runtime/Error.h"
#include "platform/os/SafeFile.h"

namespace vix {

FileReplacement::FileReplacement(const std::string& pSource, const std::string& pTarget) : target_(pTarget) {
  const os::UniqueFd source(::open(pSource.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) os::raiseFileError(errno, pSource);
  struct stat status {};
  if (::fstat(source.get(), &status) != 0) os::raiseFileError(errno, pSource);
  if (!S_ISREG(status.st_mode)) os::raiseFileError(EISDIR, pSource);

  os::UniqueFd target;
  for (int attempt = 0; attempt < 100 && !target; ++attempt) {
    temporary_ = pTarget + ".~" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    target = os::createExclusive(temporary_, 0600);
  }
  if (!target) os::raiseFileError(EEXIST, temporary_);

  try {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        os::raiseFileError(errno, pSource);
      }
      os::writeAll(target.get(), std::string_view(buffer, static_cast<size_t>(got)), temporary_);
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::fchmod(target.get(), status.st_mode & 07777) != 0 || ::futimens(target.get(), times) != 0 ||
        ::fsync(target.get()) != 0) {
      os::raiseFileError(errno, temporary_);
    }
  } catch (...) {  // any failure: the half-written copy goes, the error goes on
    ::unlink(temporary_.c_str());
    temporary_.clear();
    throw;
  }
}

FileReplacement::~FileReplacement() {
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void FileReplacement::COMMIT() {
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) os::raiseFileError(errno, target_);
  committed_ = true;
}

bool FileReplacement::COPY(const std::string& pSource, const std::string& pTarget) {
  try {
    FileReplacement copy(pSource, pTarget);
    copy.COMMIT();
    return true;
  } catch (const VixError&) {
    return false;
  }
}

}  // namespace vix
