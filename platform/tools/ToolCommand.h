// The command lines of the stand-ins for the Windows tools regedit, regsvr32 and msiexec: the
// options as Windows writes them ("/s", "-S", "/PASSIVE"), the file as Windows path text or as a
// native path, and the plain messages the tools print instead of Windows' message boxes.
//
// An argument is an option when it is "/" or "-" followed by letters only; everything else is
// a file. So "/s" is an option and "/tmp/x.reg" or "-x.reg" is a file; a native path that
// consists of one letter-only name below the root ("/tmp") cannot be given bare, but it can as
// "Z:\tmp" or "/tmp/".
#pragma once

#include <string>
#include <vector>

namespace vix::tools {

struct ToolArguments {
  std::vector<std::string> options;  // in lower case, without the leading "/" or "-"
  std::vector<std::string> files;    // the other arguments, in order, as given
  bool has(const std::string& pOption) const;
  // The first option that is not in pKnown (blank-separated names), empty when there is none.
  std::string unknownOption(const std::string& pKnown) const;
};

ToolArguments splitArguments(int pArgc, const char* const* pArgv);

// The native path that a file argument names: Windows path text (relative ones from the current
// folder, names found without regard to case) or a native path. False with pcError when it
// names no path (empty, a network path, an unmapped drive).
bool nativeFile(const std::string& pArgument, std::string& pcNative, std::string& pcError);

// True when the native path is an existing regular file (links followed).
bool isRegularFile(const std::string& pNative);

}  // namespace vix::tools
