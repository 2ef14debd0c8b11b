/*
 * Takes the site's build lock through os::InstanceLock::acquire in the constructor. Both an
 * acquire error and a lock already held become a PublishError that names the lock file and says
 * nothing was written, so a failed construction leaves the site untouched.
 */
#include "vixpublish/SiteLock.h"

#include <filesystem>

#include "platform/runtime/Error.h"
#include "vixpublish/PublishError.h"
#include "vixpublish/ShownName.h"
#include "vixpublish/SiteLayout.h"

namespace vix::publish {

SiteLock::SiteLock(const std::string& pSite) : file_((std::filesystem::path(pSite) / kLockName).string()) {
  bool taken = false;
  try {
    taken = lock_.acquire(pSite, kLockBaseName);
  } catch (const VixError& e) {
    throw PublishError(shownName(file_) + ": the build lock cannot be had (" + e.description() +
                       "); nothing was written");
  }
  if (!taken) {
    throw PublishError(shownName(file_) +
                       ": another build of this site is running and holds this lock; nothing was "
                       "written. Build again when it has ended.");
  }
}

}  // namespace vix::publish
