// One running instance of a program per user: an exclusive lock on a file in the user's
// runtime folder, held until the object goes (or the process ends, however it ends).
#pragma once

#include <string>

namespace vix {

class cls_InstanceLock {
 public:
  cls_InstanceLock() = default;
  cls_InstanceLock(const cls_InstanceLock&) = delete;
  cls_InstanceLock& operator=(const cls_InstanceLock&) = delete;
  ~cls_InstanceLock();

  // True when this object now holds the lock "<runtime folder>/<pName>.lock", false when
  // another holder has it. Raises 76 when there is no private runtime folder or the lock file
  // cannot be opened (a link under its name is never followed).
  bool ACQUIRE(const std::string& pName);
  void RELEASE();
  bool HELD() const { return file_ >= 0; }

 private:
  int file_ = -1;
};

}  // namespace vix
