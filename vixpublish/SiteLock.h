// One build of a site at a time: an exclusive flock on SITE/.vixpublish.lock, taken without
// waiting and held while the object lives; the kernel lets go of it when the build ends in any
// way, so a killed build leaves no lock behind.
#pragma once

#include <string>

#include "platform/os/InstanceLock.h"

namespace vix::publish {

class SiteLock {
 public:
  // pSite must exist. PublishError, naming the lock, when another build holds it or it cannot
  // be made.
  explicit SiteLock(const std::string& pSite);

  const std::string& file() const { return file_; }

 private:
  std::string file_;
  os::InstanceLock lock_;
};

}  // namespace vix::publish
