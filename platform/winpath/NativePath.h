// Lexical forms of native paths, shared by the path conversion and the drive map: no file
// system access, so ".." means the parent name, as Windows path text treats it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vix::winpath {

struct NormalisedPath {
  std::string path;    // absolute, without "." or ".." or doubled "/", no trailing "/" unless it is "/"
  bool trailingSlash;  // the given path ended in "/"
};

// `absolute` must start with "/"; ".." never climbs above the root.
NormalisedPath normaliseNative(std::string_view absolute);

// The names of a path between its separators, empty ones dropped.
std::vector<std::string_view> splitNames(std::string_view path, char separator);

// The process's current folder, natively; raises error 76 when it has been removed.
std::string currentNativeFolder();

}  // namespace vix::winpath
