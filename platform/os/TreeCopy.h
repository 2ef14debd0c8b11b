// The file-system side of copying and removing folder trees (beside the walk of TreeWalk.h): file
// times read beside an open folder, a path's real folder and identity, leftovers of a killed copy.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/SafeFile.h"
#include "platform/os/TreeWalk.h"

namespace vix::os {

// Modification times of the plain files below one folder of a tree, read relative to an open
// handle of the folder that holds each file: a tree of thousands of files is not walked from
// the root once per file. The handles of the last folder asked for and of those above it are kept.
class FolderTimes {
 public:
  // pBase: the folder below the tree's root ("/" between the names, "" for the root itself);
  // with pJudgeLinks a link judged inside the tree counts as what it names, else a link is no
  // file and no folder. Without a tree there are no times.
  FolderTimes(const FolderTree* pTree, std::string pBase, bool pJudgeLinks)
      : tree_(pTree), base_(std::move(pBase)), judgeLinks_(pJudgeLinks) {
    if (tree_) folders_.emplace(*tree_, judgeLinks_);
  }

  // Whole seconds since 1970 of a plain file; empty for anything else.
  // pRelative: names below the base separated by "/".
  std::optional<int64_t> modified(const std::string& pRelative);

 private:
  const FolderTree* tree_;
  std::string base_;
  bool judgeLinks_;
  std::string folder_;
  bool open_ = false;
  std::optional<OpenPathCache> folders_;
  const TreeFolder* handle_ = nullptr;  // the folder of folder_, null when it cannot be opened
};

// A path with its real folder: the longest existing part resolved through its links, the
// missing rest appended as written; and the device and inode of that part and its parents.
struct RealPath {
  std::string path;
  bool exists = false;
  std::vector<std::pair<dev_t, ino_t>> chain;  // the path itself first (when it exists), then its parents
};
RealPath realPathOf(const std::string& pNative);

// The folders a copy writes in, each writable for its owner while the copy fills it and given
// its final mode when the copy is done (finish(), or the end of the object), as cp -a and rsync
// treat a read-only folder of a medium: a folder of mode 0555 is made as 0755, filled, and only
// then made 0555. A folder of a target that lacks those bits (one such copy made by an earlier
// run that was killed, or by a copy that gave folders their final mode at once) is opened up
// the same way and gets its own mode back. Only a folder of this process's user is changed,
// never one root may write anyway; each is changed through a descriptor of its own, so the
// mode reaches that folder whatever becomes of its path meanwhile.
class FillingFolders {
 public:
  FillingFolders() = default;
  FillingFolders(const FillingFolders&) = delete;
  FillingFolders& operator=(const FillingFolders&) = delete;
  ~FillingFolders() { finish(); }

  // The mode to make a new folder with when pFinal is its mode once filled.
  static mode_t whileFilled(mode_t pFinal) { return pFinal | 0700; }

  // pFolder is about to be written in (a file or folder made, replaced or removed in it) and
  // gets pFinal when the copy is done; a folder given again keeps what it was given first.
  void hold(const TreeFolder& pFolder, mode_t pFinal);
  // Gives every folder held its final mode; failures are not reported (the copy is done).
  void finish();

 private:
  struct Held {
    UniqueFd fd;
    mode_t mode;
  };
  std::vector<Held> held_;
  std::vector<std::pair<dev_t, ino_t>> seen_;
};

// Removes a plain file (not followed through a link) that nobody holds locked (flock), as a
// copy under way holds its temporary; true when it went.
bool removeUnlockedFile(const std::string& pNative);

}  // namespace vix::os
