// The freedesktop trash through GIO, as the desktops use it; GIO is loaded on the first use,
// so that programs which never throw anything away (the starter's silent start) never load it.
#pragma once

#include <string>

namespace vix {

// Moves the native file or folder to its trash: the home trash "$XDG_DATA_HOME/Trash/" (made
// with mode 0700 when missing), or on another mount that mount's "$topdir/.Trash/$uid" (a
// real folder with the sticky bit) or "$topdir/.Trash-$uid", each checked to be a folder of
// this user; the info file holds the original path percent-encoded. False, with the file where
// it was, when no trash can take it or GIO cannot be loaded, and also when the trash took it
// without an info file that would restore it (the file is then put back).
//
// GIO takes a relative data home as it stands, which would put the home trash below the
// current folder; such a setting, which the XDG rules say to ignore, makes a file that belongs
// in the home trash stay where it is. GIO reads the data home once per process.
bool moveToGioTrash(const std::string& pNative);

}  // namespace vix
