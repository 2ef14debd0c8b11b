// A scratch file of one fuzz process, written anew for every input, for targets whose
// reader only works on real files.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/runtime/Text.h"
#include "platform/winpath/WinPath.h"

namespace vix::fuzz {

// Writes the bytes to the process's scratch file and returns its Windows path text.
inline Text scratchFile(const uint8_t* pData, size_t pSize) {
  static const std::string path = [] {
    char folder[] = "/tmp/fuzz-scratch-XXXXXX";
    if (!mkdtemp(folder)) abort();
    return std::string(folder) + "/input.txt";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(pSize));
  return winpath::toWindows(path);
}

}  // namespace vix::fuzz
