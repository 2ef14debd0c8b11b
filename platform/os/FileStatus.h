// What a native path names, asked of the file system: folder, plain file, link, size, times;
// and missing folders made level by level. A path that cannot be asked about is none of them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vix::os {

// Through links: a folder or a link to one.
bool isFolder(const std::string& pNative);
// Through links: a plain file or a link to one.
bool isFile(const std::string& pNative);
// The name itself is a symbolic link (not followed).
bool isLink(const std::string& pNative);
// A folder that belongs to this process's user; the name itself, not a link to one, unless
// `pThroughLinks`.
bool isOwnFolder(const std::string& pNative, bool pThroughLinks = false);
// An own folder (not a link) that nobody else may enter: no rights for group or others.
bool isPrivateFolder(const std::string& pNative);
// Why pNative is not a folder of this user's alone with mode 0700 (as a runtime folder must
// be), in words after its name ("belongs to uid 1001"); empty when it is.
std::string privateFolderFault(const std::string& pNative);
// A private folder made with mode 0700, or found as an own folder (not a link) whose mode is
// then narrowed to that; false when neither can be had.
bool makePrivateFolder(const std::string& pNative);
// Anything of that name, a dangling link included.
bool exists(const std::string& pNative);
// The folder part of a path as dirname gives it: "/" for an entry of the root, "." for a name
// without a folder.
std::string parentFolder(const std::string& pNative);
// The permission bits of a mode as chmod takes them, four octal digits ("0755").
std::string modeText(mode_t pMode);

// Size in bytes of what the path names (through links); empty when it cannot be asked about.
std::optional<int64_t> fileSize(const std::string& pNative);
// Last write in whole seconds since 1970 of a path that names no folder; empty otherwise.
std::optional<int64_t> modifiedSeconds(const std::string& pNative);

// Makes every missing level of `pNative` with `pMode` (levels that exist keep theirs); true
// when the path is a folder afterwards. Stops at the first level that cannot be made; errno
// then holds the reason of that level's mkdir (or of the look at the path).
bool makeFolders(const std::string& pNative, mode_t pMode = 0777);

}  // namespace vix::os
