/*
 * Reads the executable's path from the /proc/self/exe link; the folder and the name each read the
 * link again and cut it at its last slash.
 */
#include "platform/os/ProgramPath.h"

#include <unistd.h>

#include <climits>

namespace vix::os {

std::string programPath() {
  char buffer[PATH_MAX];
  // readlink adds no terminator, so n alone bounds the copy.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::string programFolder() {
  const std::string path = programPath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string programName() {
  const std::string path = programPath();
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // With dot > 0 a hidden name such as ".profile" stays whole, while "a.b.c" becomes "a.b".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace vix::os
