// A folder opened for a listing control: its Windows path text in the case the file system
// spells it, its native path, and its entries in the suite's order, read in one go.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/Text.h"
#include "platform/winpath/FolderListing.h"

namespace vix::winpath {

struct OpenFolder {
  Text path;           // "Z:\home\u", no trailing backslash except at a drive's root ("Z:\")
  std::string native;  // without a trailing "/" except for "/"
  std::vector<FolderEntry> entries;
};

// Any Windows path text (absolute, "X:", "X:name", "\name" or relative to the current
// folder). Raises "Path not found" (76) when it names no folder that can be read, and the
// path conversion's own errors for a text that is no path.
OpenFolder openFolder(TextView path);

// The listing controls show no names that begin with "." (this system's hidden files), and
// none with a backslash, which Windows path text could not spell.
bool listedName(const std::string& nativeName);

// Where a listing control starts: the current folder, or the root when it has gone.
Text startFolder();

}  // namespace vix::winpath
