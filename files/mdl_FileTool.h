// The three time stamps of a file (last modification, creation, last access) read and set
// as local date values, to the second.
//
// Linux keeps no settable creation time: a creation time that was set lives in the extended
// attribute "user.vix.btime" (UTC seconds since 1970 as decimal text), which reading prefers;
// without it the file system's birth time counts, and without that the modification time,
// which is then written to the attribute whenever stamps are set, so that it stays the
// creation time when the modification time changes. Where the file system takes no user
// attributes, a set creation time is not kept. Local time
// is reached through the conversion of FileLocalTime.h, with the offset from UTC of now.
// Linux opens files without share modes, so a file that another program holds open still
// gives and takes its stamps; a running program cannot be opened for writing and keeps them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Text.h"

namespace vix::mdl_FileTool {

inline constexpr int32_t kModified = 0;
inline constexpr int32_t kCreated = 1;
inline constexpr int32_t kAccessed = 2;
inline constexpr int32_t kAllStamps = -1;

inline constexpr char kCreationAttribute[] = "user.vix.btime";

// The stamp of kind 0, 1 or 2; the zero date value for any other kind and for a file that
// cannot be opened (missing, a folder).
double FILEDATE(const Text& pFile, int32_t pKind);
// Sets the stamp of kind 0, 1 or 2, or all three for -1; the others keep their values (to the
// second). A read-only file is made writable for the moment and read-only again afterwards.
// A value outside the date range fails with the overflow error 6, a missing file with the
// file-not-found error 53; a file that cannot be opened for
// writing (a folder, a running program) keeps its stamps.
void FILEDATESET(const Text& pFile, int32_t pKind, double pDate);

namespace detail {
struct Stamps {
  double creation = 0;
  double access = 0;
  double modification = 0;
  bool read = false;  // the file could be opened; else every stamp is the zero date value
  // The creation time is the file's own (set, or the file system's birth time), not the
  // modification time standing in for it.
  bool creationKept = true;
};
Stamps hGetFileTimes(const std::string& nativePath);
void hSetFileTimes(const std::string& nativePath, const Stamps& stamps, bool pSetCreation);
}  // namespace detail

}  // namespace vix::mdl_FileTool
