#include "vixpublish/SiteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "vixpublish/PublishError.h"
#include "vixpublish/ShownName.h"
#include "vixpublish/SiteLayout.h"

namespace vix::publish {

SiteLock::SiteLock(const std::string& pSite) : file_((std::filesystem::path(pSite) / kLockName).string()) {
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    throw PublishError(shownName(file_) + ": the build lock cannot be made (" + std::strerror(errno) +
                       "); nothing was written");
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
      throw PublishError(shownName(file_) +
                         ": another build of this site is running and holds this lock; nothing was "
                         "written. Build again when it has ended.");
    }
    throw PublishError(shownName(file_) + ": the build lock cannot be taken (" + std::strerror(error) +
                       "); nothing was written");
  }
}

SiteLock::~SiteLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vix::publish
