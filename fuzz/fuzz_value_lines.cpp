// The value-line reader on arbitrary files, with and without a password: no fault, no
// unbounded allocation or recursion, and every value ends in a value or a raised error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/cls_File.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

using namespace vix;

namespace {

// One scratch file per process, written anew for every input.
const std::string& scratchFile() {
  static const std::string path = [] {
    char folder[] = "/tmp/fuzz-value-lines-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/input.txt";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the password and the rolling key.
  const uint8_t control = data[0];
  std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  cls_File file;
  file.OPENURL(winpath::toWindows(scratchFile()), 1, (control & 1) ? Text(u"fz") : Text());
  if (control & 2) file.PASSWORD(u"fz", false);
  for (int i = 0; i < 1000 && !file.ENDOFFILE(); ++i) {
    try {
      file.READFNC();
    } catch (const VixError&) {
      break;
    }
  }
  return 0;
}
