// Feeds arbitrary bytes as a universal-format file to READNEXT until the end of the file or
// the first error. Every hex block it reads must write and read back unchanged.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "files/cls_FileNAB.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Variant.h"
#include "platform/winpath/WinPath.h"

using namespace vix;

namespace {

const std::string& folder() {
  static const std::string path = [] {
    std::string pattern = "/tmp/fuzz_nab-XXXXXX";
    if (!mkdtemp(pattern.data())) __builtin_trap();
    return pattern;
  }();
  return path;
}

Text rewritten(const Text& pBlock) {
  const std::string native = folder() + "/block.nab";
  {
    cls_FileNAB nab;
    nab.OPENURL(winpath::toWindows(native), 2);
    nab.STORESECTION(1, u"B");
    nab.STOREHEX(pBlock);
  }
  cls_FileNAB nab;
  nab.OPENURL(winpath::toWindows(native), 1);
  int32_t type = 0;
  Text section, name;
  Variant value;
  nab.READNEXT(type, section, name, value);
  if (pBlock.empty()) return value.toText();
  nab.READNEXT(type, section, name, value);
  return value.toText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string native = folder() + "/input.nab";
  std::ofstream(native, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  std::vector<Text> blocks;
  try {
    cls_FileNAB nab;
    nab.OPENURL(winpath::toWindows(native), 1);
    int32_t type = 0;
    Text section, name;
    Variant value;
    // Every call consumes at least one line, so the file's size bounds the loop.
    for (size_t calls = 0; !nab.ENDOFFILE() && calls <= size; ++calls) {
      nab.READNEXT(type, section, name, value);
      if (type == 1 && name.empty() && !section.empty() && value.isText() && !value.text().empty()) {
        blocks.push_back(value.text());
      }
    }
  } catch (const VixError&) {
    // Malformed input fails with the library's errors, and only with them.
  }
  for (const Text& block : blocks) {
    if (rewritten(block) != block) __builtin_trap();
  }
  return 0;
}
