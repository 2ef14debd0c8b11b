/*
 * Splits and normalises native paths by their text alone, and reads the process's current folder.
 * normaliseNative builds on splitNames, and the path conversion uses all three.
 */
#include "platform/winpath/NativePath.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/runtime/Error.h"

namespace vix::winpath {

std::vector<std::string_view> splitNames(std::string_view path, char separator) {
  std::vector<std::string_view> names;
  size_t start = 0;
  // `<=` lets the last name, which has no separator after it, be taken too. "/a//b" gives "a" at
  // 1..2, nothing between the doubled "/", then "b" up to the end; start 6 passes the size 5 and
  // the loop stops.
  while (start <= path.size()) {
    size_t end = path.find(separator, start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

NormalisedPath normaliseNative(std::string_view absolute) {
  std::vector<std::string_view> kept;
  for (std::string_view name : splitNames(absolute, '/')) {
    if (name == ".") continue;
    if (name == "..") {
      // A ".." with nothing kept is dropped, so "/../a" normalises to "/a".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(name);
  }
  NormalisedPath result{"", false};
  for (std::string_view name : kept) {
    result.path += '/';
    result.path += name;
  }
  if (result.path.empty()) result.path.assign(1, '/');  // not = "/": a false -Wrestrict of g++ 12
  // Taken from the given text, not the result: "/a/" gives "/a" with true, and "/a/b/.." gives
  // "/a" with false.
  result.trailingSlash = !absolute.empty() && absolute.back() == '/';
  return result;
}

std::string currentNativeFolder() {
  std::string buffer(PATH_MAX, '\0');
  // getcwd fails with ERANGE only while the buffer is too short, so it doubles and retries; any
  // other failure, such as a removed folder, raises 76.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) raise(err::kPathNotFound, "WINPATH", "The current folder no longer exists");
    buffer.resize(buffer.size() * 2);
  }
  // getcwd writes a NUL-terminated name into the larger buffer; the string is cut at that NUL.
  buffer.resize(buffer.find('\0'));
  return buffer;
}

}  // namespace vix::winpath
