// The file-system side of copying and removing folder trees: file times read beside an open
// folder, a path's real folder and identity, leftovers of a killed copy, folders made and removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/SafeFile.h"

namespace vix::os {

// Modification times of the files below one folder, read relative to an open handle of the
// folder that holds each file: a tree of thousands of files is not walked from the root once
// per file. The handle of the last folder asked for is kept.
class FolderTimes {
 public:
  explicit FolderTimes(std::string pBase) : base_(std::move(pBase)) {}

  // Whole seconds since 1970 of a file (through links) that is no folder; empty otherwise.
  // pRelative: names below the base separated by "/".
  std::optional<int64_t> modified(const std::string& pRelative);

 private:
  std::string base_;
  std::string folder_;
  bool open_ = false;
  UniqueFd fd_;
  bool baseOpen_ = false;
  UniqueFd baseFd_;
};

// A path with its real folder: the longest existing part resolved through its links, the
// missing rest appended as written; and the device and inode of that part and its parents.
struct RealPath {
  std::string path;
  bool exists = false;
  std::vector<std::pair<dev_t, ino_t>> chain;  // the path itself first (when it exists), then its parents
};
RealPath realPathOf(const std::string& pNative);

// Removes a plain file (not followed through a link) that nobody holds locked (flock), as a
// copy under way holds its temporary; true when it went.
bool removeUnlockedFile(const std::string& pNative);

}  // namespace vix::os
