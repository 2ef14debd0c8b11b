// The update server's answer as the update check reads it (bytes in the code page, lines at
// CR LF): key lines, comments and file lines. A file line whose path the check would use must
// name a file strictly below the suite root, whatever the server sent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/DriveMap.h"
#include "platform/winpath/WinPath.h"
#include "starter/update/UpdateList.h"

using namespace vix;
using namespace vix::starter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const winpath::DriveMap drives = winpath::DriveMap::parse("C:=/srv/suite-root");
  static const std::string root = "/srv/suite-root/Vix/";

  const UpdateList list =
      UpdateList::parse(fromAnsi(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (list.files.empty() || !list.files.back().empty()) __builtin_trap();
  if (list.url.empty() || list.url.back() != u'/') __builtin_trap();
  for (size_t i = 1; i + 1 < list.files.size(); ++i) {
    const UpdateList::Line line = UpdateList::splitLine(list.files[i]);
    if (!UpdateList::refusal(line.path).empty()) continue;
    std::string native;
    try {
      native = winpath::toNative(u"C:\\Vix\\" + line.path, drives);
    } catch (const VixError&) {
      __builtin_trap();  // an accepted path is always a valid one
    }
    if (native.size() <= root.size() || native.compare(0, root.size(), root) != 0) __builtin_trap();
    if (native.find("/../") != std::string::npos || native.find("//") != std::string::npos) __builtin_trap();
  }
  // A size is taken only as a whole number of bytes that the download can hold.
  for (size_t i = 1; i + 1 < list.files.size(); ++i) {
    const std::optional<int64_t> bytes = UpdateList::fileSize(UpdateList::splitLine(list.files[i]).size);
    if (bytes && (*bytes < 0 || *bytes > UpdateList::kMostFileSize)) __builtin_trap();
  }
  return 0;
}
