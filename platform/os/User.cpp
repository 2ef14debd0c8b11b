#include "platform/os/User.h"

#include <unistd.h>

namespace vix::os {

uid_t userId() {
  return ::geteuid();
}

uid_t realUserId() {
  return ::getuid();
}

bool isSuperUser() {
  return ::geteuid() == 0;
}

}  // namespace vix::os
