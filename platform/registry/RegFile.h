// .reg files ("REGEDIT4" and "Windows Registry Editor Version 5.00") read into and written from
// the registry store, and the key texts with a hive name ("HKCU\Software\...") they share with vixreg.
//
// Reading follows what regedit does with the files it is given. The file may be UTF-16LE with
// a byte-order mark, UTF-8 (with a byte-order mark, or without one when the bytes are valid
// UTF-8 and not plain ASCII) or else ANSI (Windows-1252); lines end in CR LF, LF or CR. The
// header is the first line (blanks may precede it); another header beginning with "REGEDIT"
// ("REGEDIT5", "REGEDIT 4") imports nothing and is no failure, while "REGEDIT" alone (the
// Windows 3.1 format, not read) or anything else refuses the file. Every line takes effect as it
// is read; a malformed line costs only itself (with the value it continues) and is reported as
// skipped with its number and reason, and the rest of the file is imported. Hex data continues
// over the next line when a line ends in a comma and a backslash; blank and comment lines
// inside are passed over, and a file that ends there keeps the bytes read so far. In a version
// 5 file hex(1), hex(2) and hex(7) data are UTF-16LE and are stored as ANSI bytes; in a
// REGEDIT4 file they are stored as they stand; either way text data that lacks its terminating
// NUL gets one. A key path may end in any number of backslashes; "\0" in a quoted text is refused.
//
// Writing: version 5 files are UTF-16LE with a byte-order mark, REGEDIT4 files ANSI; lines end
// in CR LF. A text value is written as "text" only when its bytes are one NUL-terminated string
// without line breaks, otherwise as hex(1), so that reading the file back gives the same bytes
// (text data without any terminating NUL comes back with one, as regedit stores it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace vix::registry {

// "HKCU\Software\X", "HKEY_LOCAL_MACHINE", "hkcr\.txt\": the hive (short or long name, any
// case) and the sub-key path without a trailing backslash. False for an unknown hive.
bool parseKeyText(TextView keyText, HKEY* hive, Text* subKey);
// "HKEY_CURRENT_USER" and the other two long names.
Text hiveName(HKEY hive);

// A line the import passed over, or a failure.
struct ImportIssue {
  int line = 0;          // 0 for the file as a whole
  bool skipped = false;  // a malformed line, passed over; else the file or a change was refused
  std::string message;   // English, for people
};

struct ImportResult {
  // False when the file was refused or the store refused a change. Skipped lines alone leave it
  // true, as they leave regedit's exit code 0.
  bool ok = true;
  std::vector<ImportIssue> issues;  // in the order of the file
};

ImportResult importReg(Registry& registry, std::string_view bytes);
// Reads the file (native path) first; a file above 64 MiB is refused.
ImportResult importRegFile(Registry& registry, const std::string& path);
// "FILE, line 4 skipped: REASON", "FILE, line 7: REASON" or "FILE: REASON".
std::string issueText(const std::string& file, const ImportIssue& issue);

enum class RegFormat { kVersion5, kRegedit4 };

// The key (hive name included) with every key below it. kFileNotFound when it does not exist.
int32_t exportReg(Registry& registry, TextView keyText, RegFormat format, std::string* bytes);
// Written to a temporary file beside `path` and renamed over it. On failure `error` says why.
bool exportRegFile(Registry& registry, TextView keyText, RegFormat format, const std::string& path,
                   std::string* error);

}  // namespace vix::registry
