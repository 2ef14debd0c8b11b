// The file tools' single calls on names: remove a file or an empty folder, move a name
// without replacing anything, and test the caller's rights.
#pragma once

#include <string>

namespace vix::os {

// Each false with errno on failure.
bool removeFile(const std::string& pNative);    // unlink: a link goes as a link
bool removeFolder(const std::string& pNative);  // rmdir: an empty folder only
// Renames within one file system; fails (EEXIST) rather than replace anything at the target.
bool renameWithoutReplacing(const std::string& pFrom, const std::string& pTo);

// Rights to test with mayAccess, combined with |.
inline constexpr unsigned kMayRead = 1;
inline constexpr unsigned kMayWrite = 2;
inline constexpr unsigned kMayEnter = 4;  // a folder that may be entered, a file that may run
// This process's real user has every right asked for (access()); false with errno otherwise.
bool mayAccess(const std::string& pNative, unsigned pRights);

}  // namespace vix::os
