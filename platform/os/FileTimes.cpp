/*
 * Reads and sets times through an open descriptor, so neither call resolves a path.
 */
#include "platform/os/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vix::os {

std::optional<int64_t> birthSeconds(int pFd) {
  struct statx sx {};
  // With AT_EMPTY_PATH, the empty path makes statx describe pFd itself; the mask is checked
  // because statx can succeed without reporting a birth time.
  if (::statx(pFd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    return static_cast<int64_t>(sx.stx_btime.tv_sec);
  }
  return std::nullopt;
}

bool setTimes(int pFd, int64_t pAccessSeconds, int64_t pModifiedSeconds) {
  // Nanoseconds are zero, so sub-second parts are dropped; the first entry is the access time, the
  // second the modification time.
  const struct timespec times[2] = {{static_cast<time_t>(pAccessSeconds), 0},
                                    {static_cast<time_t>(pModifiedSeconds), 0}};
  return ::futimens(pFd, times) == 0;
}

}  // namespace vix::os
