// Whether a file that this user is about to run or load is beyond the reach of other users:
// the file, and every folder above it up to a root, as OpenSSH and sudo judge their files.
//
// - The file is a plain file (not a link), owned by this user (the effective id), by root or
//   by one more owner the caller trusts, and writable by neither group nor others.
// - Each folder above it is a real folder owned by one of those; a folder that group or others
//   may write counts only with the sticky bit, where nobody else may rename or remove what is
//   ours. Below the root a link in the chain is refused: whoever owns it could point it
//   elsewhere after the look. The root itself is followed and judged as a folder; what lies
//   above it is its owner's business. Without a root (or for a file outside it) the real
//   folders are judged up to "/".
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vix::os {

struct Distrust {
  // The file or the folder at fault, and why, in words for a line on standard error.
  std::string path;
  std::string reason;
};

// Empty when pFile may be run as this user; otherwise the first fault found. The folders are
// judged first, from the file's own upward: a fault of the file itself is named only where
// they are sound, where a copy of the user's own would put it right. pAlsoTrusted is one more owner taken as
// this user (the owner of the running program, whose files it trusts anyway); pass the user's own id for
// none.
std::optional<Distrust> distrust(const std::string& pFile, const std::string& pRoot, uid_t pAlsoTrusted);
std::optional<Distrust> distrust(const std::string& pFile, const std::string& pRoot = {});

// The owner of what the path names (through links), or empty when it cannot be asked.
std::optional<uid_t> ownerOf(const std::string& pNative);

}  // namespace vix::os
