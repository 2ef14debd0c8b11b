// A virtual folder's ".dir" file of the screenshot server's web folder, which anyone who can
// write into the web folder controls: whatever it holds, the folder text comes out trimmed
// (taking out its CR LF pairs may join a CR and a LF into a new one, which no folder holds),
// and turning it into a native folder either works or is refused with an error, never a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/server/cServer.h"

using namespace vix;
using namespace vix::screenserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text folder =
      cServer::virtualFolder(fromAnsi(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (!folder.empty() && (folder.front() == u' ' || folder.back() == u' ')) __builtin_trap();
  if (folder.empty()) return 0;
  try {
    const std::string native = winpath::toNative(winpath::acceptPath(folder));
    if (native.empty() || native.find('\0') != std::string::npos) __builtin_trap();
  } catch (const VixError&) {
    // Not a usable folder: the server says so in its message.
  }
  return 0;
}
