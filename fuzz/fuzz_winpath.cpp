// Path text from files, the command line and the network: the conversion must never crash,
// never leave a mapped drive's folder, and give a native path that converts back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

using namespace vix;
using namespace vix::winpath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  // The first line, when there is one, is a drive setting of its own.
  if (newline != std::string::npos) {
    try {
      DriveMap::parse(input.substr(0, newline));
    } catch (const VixError&) {
    }
  }
  static const DriveMap drives = DriveMap::parse("C:=/nonexistent-vix-fuzz/c;D:=/nonexistent-vix-fuzz/c/d");
  const Text path = fromUtf8(newline == std::string::npos ? input : input.substr(newline + 1));
  std::string native;
  try {
    native = toNative(path, drives);
  } catch (const VixError&) {
    return 0;
  }
  if (native.empty() || native[0] != '/') std::abort();
  if (path.size() >= 3 && (path[0] == u'C' || path[0] == u'c') && path[1] == u':' &&
      (path[2] == u'\\' || path[2] == u'/') && native.rfind("/nonexistent-vix-fuzz/c", 0) != 0) {
    std::abort();  // climbed out of C:'s folder
  }
  const Text windows = toWindows(native, drives);
  if (windows.size() < 3 || windows[1] != u':' || windows[2] != u'\\') std::abort();
  // A native name holding a backslash has no Windows form; everything else converts back
  // (a drive's root always as "X:\", so only up to a trailing "/").
  auto bare = [](std::string p) {
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
  };
  if (native.find('\\') == std::string::npos && bare(toNative(windows, drives)) != bare(native)) std::abort();
  return 0;
}
