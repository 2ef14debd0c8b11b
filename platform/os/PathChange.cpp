/*
 * makeFolder returns mkdir's errno directly; setMode uses chmod, which follows links, or fchmod on
 * an open descriptor.
 */
#include "platform/os/PathChange.h"

#include <sys/stat.h>

#include <cerrno>

namespace vix::os {

int makeFolder(const std::string& pNative, mode_t pMode) {
  return ::mkdir(pNative.c_str(), pMode) == 0 ? 0 : errno;
}

bool setMode(const std::string& pNative, mode_t pMode) {
  return ::chmod(pNative.c_str(), pMode) == 0;
}

bool setMode(int pFd, mode_t pMode) {
  return ::fchmod(pFd, pMode) == 0;
}

}  // namespace vix::os
