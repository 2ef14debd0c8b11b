/*
 * Answers questions about a path with one stat or lstat each; deviceOf is taken from identityOf,
 * so both make the same choice for pThroughLinks.
 */
#include "platform/os/PathFacts.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vix::os {

bool existsThroughLinks(const std::string& pNative) {
  struct stat st {};
  return ::stat(pNative.c_str(), &st) == 0;
}

bool isExecutableFile(const std::string& pNative) {
  struct stat st {};
  // stat first rules out folders, which access with X_OK would accept as searchable; access then
  // tests execute permission for the real user id.
  return ::stat(pNative.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(pNative.c_str(), X_OK) == 0;
}

std::optional<uint64_t> deviceOf(const std::string& pNative, bool pThroughLinks) {
  const std::optional<FileIdentity> identity = identityOf(pNative, pThroughLinks);
  if (!identity) return std::nullopt;
  return identity->device;
}

std::optional<FileIdentity> identityOf(const std::string& pNative, bool pThroughLinks) {
  struct stat st {};
  const int result = pThroughLinks ? ::stat(pNative.c_str(), &st) : ::lstat(pNative.c_str(), &st);
  if (result != 0) return std::nullopt;
  // Both values are widened to uint64_t, whatever the widths of dev_t and ino_t.
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace vix::os
