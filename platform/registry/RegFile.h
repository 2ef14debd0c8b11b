// .reg files ("REGEDIT4" and "Windows Registry Editor Version 5.00") read into and written from
// the registry store, and the key texts with a hive name ("HKCU\Software\...") they share with vixreg.
//
// Reading: the file may be UTF-16LE with a byte-order mark, UTF-8 (with a byte-order mark, or
// without one when the bytes are valid UTF-8 and not plain ASCII) or else ANSI (Windows-1252).
// Every line takes effect as it is read, so a malformed line is reported with its number and
// the lines before it stay imported, as regedit does. In a version 5 file hex(1), hex(2) and
// hex(7) data are UTF-16LE and are stored as ANSI bytes; in a REGEDIT4 file they are stored as
// they stand. Continuation lines (a trailing "\") are read in hex data.
//
// Writing: version 5 files are UTF-16LE with a byte-order mark, REGEDIT4 files ANSI; lines end
// in CR LF. A text value is written as "text" only when its bytes are one NUL-terminated string
// without line breaks, otherwise as hex(1), so that reading the file back gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/Registry.h"

namespace vix::registry {

// "HKCU\Software\X", "HKEY_LOCAL_MACHINE", "hkcr\.txt\": the hive (short or long name, any
// case) and the sub-key path without a trailing backslash. False for an unknown hive.
bool parseKeyText(TextView keyText, HKEY* hive, Text* subKey);
// "HKEY_CURRENT_USER" and the other two long names.
Text hiveName(HKEY hive);

struct ImportResult {
  bool ok = true;
  int line = 0;         // of the failing line, 0 for a failure of the file as a whole
  std::string message;  // English, for people
};

ImportResult importReg(Registry& registry, std::string_view bytes);
// Reads the file (native path) first; a file above 64 MiB is refused.
ImportResult importRegFile(Registry& registry, const std::string& path);

enum class RegFormat { kVersion5, kRegedit4 };

// The key (hive name included) with every key below it. kFileNotFound when it does not exist.
int32_t exportReg(Registry& registry, TextView keyText, RegFormat format, std::string* bytes);
// Written to a temporary file beside `path` and renamed over it. On failure `error` says why.
bool exportRegFile(Registry& registry, TextView keyText, RegFormat format, const std::string& path,
                   std::string* error);

}  // namespace vix::registry
