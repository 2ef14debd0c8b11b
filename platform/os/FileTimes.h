// The times of an open file: when it was made, where the file system keeps that, and its
// access and modification times set to whole seconds.
#pragma once

#include <cstdint>
#include <optional>

namespace vix::os {

// The birth time in whole seconds since 1970; empty where the file system does not keep it.
std::optional<int64_t> birthSeconds(int pFd);
// Sets the access and modification times (futimens); false with errno on failure.
bool setTimes(int pFd, int64_t pAccessSeconds, int64_t pModifiedSeconds);

}  // namespace vix::os
