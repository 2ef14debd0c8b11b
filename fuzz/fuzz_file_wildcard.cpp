// File-name patterns (an application record's start pattern is outside data) on arbitrary
// names: no fault, and a name without wildcard characters always matches itself as pattern.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/FileWildcard.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const Text pattern = fromUtf8(input.substr(0, cut));
  const Text name = cut == std::string_view::npos ? Text() : fromUtf8(input.substr(cut + 1));
  const FileWildcard wildcard(pattern);
  (void)wildcard.matches(name);
  if (!name.empty() && name.find_first_of(u"*?<>\"") == Text::npos && !FileWildcard(name).matches(name))
    std::abort();
  return 0;
}
