// Where the engine and its clients meet: the user's runtime folder and the socket in it.
// The folder is $XDG_RUNTIME_DIR when it is this user's own with mode 0700, as the session
// makes it; otherwise a private folder of our own below /tmp.
#pragma once

#include <string>

namespace vix {

struct RuntimeFolder {
  std::string path;   // native, no trailing slash; empty when there is none
  std::string fault;  // with no path: which folder was refused and why
};

// $XDG_RUNTIME_DIR counts only as an absolute path naming a folder (not a link) of this user
// with mode 0700: one that others share (a 1777 folder, another user's, root's for a program
// run elevated) would let them take the socket or the lock first. Else the fallback
// /tmp/vix-runtime-<uid> is made with mode 0700 and refused when it is a link, belongs to
// someone else or is open to others. A refused XDG_RUNTIME_DIR is said once on standard error.
RuntimeFolder osdRuntime();
// The runtime folder's path alone, or "" when there is none.
std::string osdRuntimeFolder();
// The engine's socket in the runtime folder, or "" without a runtime folder.
std::string osdSocketPath();
std::string osdSocketPath(const RuntimeFolder& pFolder);

}  // namespace vix
