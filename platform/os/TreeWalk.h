// A folder tree read and written below one root through folder descriptors, so that nothing
// outside the root is reached: every folder is opened relative to its parent without following
// a link, and a symbolic link is followed only once it is judged to stay below the root.
//
// The root itself is the caller's choice and is opened through the links of its own path. A
// link is judged by resolving it in the kernel beneath the root (openat2 with RESOLVE_BENEATH):
// it stays inside only when every step of its resolution does. A link that names the root's own
// path absolutely is taken as the same path below the root.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/SafeFile.h"

namespace vix::os {

// What a name of a folder holds, as listed (a link not followed).
enum class NodeKind { file, folder, link, other };  // other: a FIFO, a socket or a device node

struct TreeNode {
  std::string name;
  NodeKind kind;
};

// An open folder of a tree, with the folders it was reached through: a folder that is one of
// them again closes a loop.
class TreeFolder {
 public:
  TreeFolder() = default;
  int fd() const { return fd_.get(); }
  explicit operator bool() const { return static_cast<bool>(fd_); }
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }
  mode_t mode() const { return mode_; }  // permission bits (07777), as opened
  uid_t owner() const { return owner_; }
  // A path that names an entry of exactly this folder, whatever happens to the path it was
  // reached by, for calls that take a path.
  std::string entryPath(const std::string& pName) const;

 private:
  friend class FolderTree;
  UniqueFd fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  std::vector<std::pair<dev_t, ino_t>> above_;  // the folders it was reached through, root first
};

// A symbolic link's verdict and what it names.
struct LinkJudgement {
  enum class Verdict { inside, leaves, dangles, loops };
  Verdict verdict = Verdict::dangles;
  std::string text;                 // what the link holds
  NodeKind kind = NodeKind::other;  // what it names, when inside: file, folder or other
};

// Why an entry is passed over, in words for a report; empty for a verdict of inside.
std::string linkProblem(const LinkJudgement& pJudgement);

class FolderTree {
 public:
  // Opens the root; raises the file error naming it when it is no folder or cannot be opened.
  explicit FolderTree(const std::string& pRoot);

  const std::string& root() const { return root_; }
  // A new descriptor of the root.
  TreeFolder rootFolder() const;

  // The names of an open folder, "." and ".." left out, in the kernel's order; false with errno
  // set when it cannot be read.
  static bool list(const TreeFolder& pFolder, std::vector<TreeNode>& pcNodes);
  // The subfolder pName that is no link (openat, O_NOFOLLOW | O_DIRECTORY); empty with errno set
  // (ELOOP for a link, a folder it was reached through or a loop, ENOTDIR for no folder).
  static std::optional<TreeFolder> openChild(const TreeFolder& pParent, const std::string& pName);
  // Makes the subfolder pName with pMode (less the umask) unless it exists, then opens it as
  // openChild does.
  static std::optional<TreeFolder> makeChild(const TreeFolder& pParent, const std::string& pName,
                                             mode_t pMode);

  // Removes the name pName of pParent (a file, a link itself or with pFolder an empty folder):
  // 0, or -1 with errno set.
  static int remove(const TreeFolder& pParent, const std::string& pName, bool pFolder);

  // Judges the link pName of pParent.
  LinkJudgement judge(const TreeFolder& pParent, const std::string& pName) const;
  // The folder a link judged inside names; empty with errno set otherwise (ELOOP when the
  // folder is one it was reached through).
  std::optional<TreeFolder> enterLink(const TreeFolder& pParent, const std::string& pName) const;

  // Opens the plain file pName of pParent for reading, never blocking (O_NONBLOCK) and never
  // following a link unless pThroughLink (a link judged inside, resolved beneath the root
  // again); its status in pcStatus. The type is checked on the open descriptor: anything but a
  // plain file gives an empty result with errno EISDIR (a folder) or EINVAL (a FIFO, a socket or
  // a device), which a caller that lists names never opens in the first place.
  UniqueFd openFile(const TreeFolder& pParent, const std::string& pName, bool pThroughLink,
                    struct stat& pcStatus) const;

  // The status of pName of pParent: of a link itself, or with pThroughLink of what a link
  // judged inside names; empty when there is none.
  std::optional<struct stat> status(const TreeFolder& pParent, const std::string& pName,
                                    bool pThroughLink) const;

  // The folder at pRelative ("/" between the names, "" for the root) below the root: each name
  // a folder that is no link, or with pJudgeLinks a link judged inside; empty when a part is
  // missing, no folder or a link that may not be followed, with the part's path below the root
  // and why in pcProblem, and errno ELOOP for a link.
  std::optional<TreeFolder> openPath(const std::string& pRelative, bool pJudgeLinks,
                                     std::string& pcProblem) const;

 private:
  friend class OpenPathCache;
  // One step of openPath: the subfolder pName of pFolder, pWalked the path below the root so far.
  std::optional<TreeFolder> openStep(const TreeFolder& pFolder, const std::string& pName, bool pJudgeLinks,
                                     const std::string& pWalked, std::string& pcProblem) const;
  // The names of a path below the root, empty ones ("//") left out.
  static std::vector<std::string> namesOf(const std::string& pRelative);
  // A descriptor of what pName of pParent resolves to beneath the root, or -1 with errno set.
  int resolveBeneath(const TreeFolder& pParent, const std::string& pName, int pFlags,
                     std::string* pcText) const;
  static std::optional<TreeFolder> adopt(UniqueFd pFd, const TreeFolder* pParent);

  std::string root_;
  std::string realRoot_;
  UniqueFd rootFd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// FolderTree::openPath with the folders of the last path kept open: a walk's files come folder
// by folder, so a path mostly shares its first names with the one before, and only the names
// after those are opened again instead of the whole path from the root for every file.
class OpenPathCache {
 public:
  OpenPathCache(const FolderTree& pTree, bool pJudgeLinks) : tree_(pTree), judgeLinks_(pJudgeLinks) {}

  // The folder at pRelative as openPath opens it, valid until the next call; null, with pcProblem
  // and errno as openPath sets them, when a part cannot be opened. A failure is not kept: asking
  // again tries again.
  const TreeFolder* open(const std::string& pRelative, std::string& pcProblem);

 private:
  const FolderTree& tree_;
  bool judgeLinks_;
  std::vector<std::string> names_;  // the names of the path below the root that chain_ holds
  std::vector<TreeFolder> chain_;   // the root, then the folder of each of names_
};

// The device and inode of a file (through links); empty when there is none.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string& pNative);

// A path that opens exactly the file or folder already open at pFd (/proc/self/fd/N).
std::string descriptorPath(int pFd);

// The path without links of an open file as the kernel knows it; empty when it has none.
std::string openFilePath(int pFd);

// The process's umask, read without changing it.
mode_t processUmask();

}  // namespace vix::os
