// One running instance of a program per user: an exclusive lock on a file in a private folder
// (the user's runtime folder), held until the object goes (or the process ends, however it ends).
#pragma once

#include <string>

namespace vix::os {

class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // True when this object now holds the lock "<pFolder>/<pName>.lock", false when another
  // holder has it. Raises 76 when pFolder is empty (there is no private folder; pWhyNone, the
  // folder refused and why, goes into the message) or the lock file cannot be opened (a link
  // under its name is never followed).
  bool acquire(const std::string& pFolder, const std::string& pName, const std::string& pWhyNone = {});
  void release();
  bool held() const { return file_ >= 0; }

 private:
  int file_ = -1;
};

}  // namespace vix::os
