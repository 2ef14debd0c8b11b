// Where the engine and its clients meet: the user's runtime folder and the socket in it.
// The folder is $XDG_RUNTIME_DIR; without it a private folder of our own below /tmp.
#pragma once

#include <string>

namespace vix {

// The runtime folder (native, no trailing slash), or "" when there is none that only this
// user can reach. $XDG_RUNTIME_DIR is taken as the session gives it (absolute paths only);
// the fallback /tmp/vix-runtime-<uid> is made with mode 0700 and refused when it is a link,
// belongs to someone else or is open to others.
std::string osdRuntimeFolder();
// The engine's socket in the runtime folder, or "" without a runtime folder.
std::string osdSocketPath();

}  // namespace vix
