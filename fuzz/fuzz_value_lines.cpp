// The value-line reader on arbitrary files, with and without a password: no fault, no
// unbounded allocation or recursion, and every value ends in a value or a raised error.
#include <cstddef>
#include <cstdint>

#include "files/cls_File.h"
#include "fuzz/ScratchFile.h"
#include "platform/runtime/Error.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the password and the rolling key.
  const uint8_t control = data[0];
  cls_File file;
  file.OPENURL(fuzz::scratchFile(data + 1, size - 1), 1, (control & 1) ? Text(u"fz") : Text());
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
