// The property-line reader on arbitrary files, with and without the raise flag: no fault, no
// unbounded allocation or recursion, and every line ends in a property or a raised error.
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
    char folder[] = "/tmp/fuzz-property-lines-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/input.txt";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses whether lines that are no property raise.
  const bool raiseErrors = data[0] & 1;
  std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  cls_File file;
  file.OPENURL(winpath::toWindows(scratchFile()), 1);
  for (int i = 0; i < 1000 && !file.ENDOFFILE(); ++i) {
    try {
      Text name;
      Variant value;
      file.READPROPERTY(name, value, raiseErrors);
    } catch (const VixError&) {
      break;
    }
  }
  return 0;
}
