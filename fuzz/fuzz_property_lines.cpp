// The property-line reader on arbitrary files, with and without the raise flag: no fault, no
// unbounded allocation or recursion, and every line ends in a property or a raised error.
#include <cstddef>
#include <cstdint>

#include "files/cls_File.h"
#include "fuzz/ScratchFile.h"
#include "platform/runtime/Error.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses whether lines that are no property raise.
  const bool raiseErrors = data[0] & 1;
  cls_File file;
  file.OPENURL(fuzz::scratchFile(data + 1, size - 1), 1);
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
