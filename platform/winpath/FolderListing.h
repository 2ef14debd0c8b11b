// Folder listings in one order on every machine: sorted without regard to case by the
// suite's fixed case mapping, names differing only in case ordered by their code units.
#pragma once

#include <string>
#include <vector>

#include "platform/os/TreeWalk.h"
#include "platform/runtime/Text.h"

namespace vix::winpath {

struct FolderEntry {
  std::string name;   // native name (UTF-8)
  bool folder;        // a folder, or a symbolic link to one
  bool link = false;  // a symbolic link
};

// The suite's order of two names.
bool lessNoCase(TextView a, TextView b);

// The entries of a native folder, "." and ".." left out, in the suite's order. Raises
// error 76 when the folder cannot be read.
std::vector<FolderEntry> listFolder(const std::string& nativeFolder);

// The names of a folder open in a tree, links not followed, in the suite's order. Raises error
// 76 naming nativeFolder when it cannot be read.
std::vector<os::TreeNode> listTreeFolder(const os::TreeFolder& folder, const std::string& nativeFolder);

}  // namespace vix::winpath
