#include "files/FileAttributes.h"

#include <sys/stat.h>

namespace vix::fileattr {

std::optional<int32_t> get(const std::string& nativePath) {
  struct stat st;
  if (stat(nativePath.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return kDirectory | ((st.st_mode & S_IWUSR) ? 0 : kReadOnly);
  return kArchive | ((st.st_mode & S_IWUSR) ? 0 : kReadOnly);
}

bool set(const std::string& nativePath, int32_t attributes) {
  struct stat st;
  if (stat(nativePath.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kReadOnly) {
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  return mode == (st.st_mode & 07777) || chmod(nativePath.c_str(), mode) == 0;
}

std::optional<mode_t> mode(const std::string& nativePath) {
  struct stat st;
  if (stat(nativePath.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode & 07777;
}

bool restoreMode(const std::string& nativePath, mode_t mode) {
  return chmod(nativePath.c_str(), mode) == 0;
}

}  // namespace vix::fileattr
