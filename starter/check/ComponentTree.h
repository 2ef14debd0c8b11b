// The component files below "Libs\" of the suite root, read through folder descriptors from
// the root (os::FolderTree, the walk the installer uses), so that the installation check lists,
// dates, copies, deletes and imports nothing outside the suite's tree, also when it runs as
// root over a tree that a user owns: a symbolic link counts only when it stays inside; one that
// leads out, nowhere or in a loop is named on standard error and passed over.
//
// Names are found as everywhere in the suite (the exact name first, else the one that matches
// without regard to case); listings keep the order of the file tools' CONTENT (a folder's files,
// then its subfolders), so the check's entries come as before.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/SafeFile.h"
#include "platform/os/TreeWalk.h"
#include "platform/runtime/Text.h"

namespace vix::starter {

class ComponentTree {
 public:
  // pRoot: the suite root (native). A root that cannot be opened holds no components.
  explicit ComponentTree(const std::string& pRoot);

  // The folders directly below "Libs\": "Libs\" + name + "\".
  std::vector<Text> folders();
  // The files of pFolder + "bin\" and all folders below it: pFolder + "bin\" + path.
  std::vector<Text> files(const Text& pFolder);

  // Whole seconds of a listed file (through a link that stays inside); empty when there is none.
  std::optional<int64_t> modified(const Text& pFile);
  // Removes the file's own name (a link itself, never what it names); true when it went.
  bool remove(const Text& pFile);
  // The file opened for reading, through a link only when that stays inside; empty otherwise.
  os::UniqueFd open(const Text& pFile);

 private:
  struct Place {
    os::TreeFolder folder;
    std::string name;   // the file's own name in it
    bool link = false;  // a link judged to stay inside
  };
  // Where a listed file lies: its folder below the root ("/" between the exact names) and its
  // name there. The check asks for each file's time right after listing it, so the folders of
  // the last path are kept open (OpenPathCache) instead of being looked up by name again.
  struct Listed {
    std::string folder;
    std::string name;
    bool link = false;
  };
  // The folder of the first pCount names, with its exact path below the root in pcNative.
  std::optional<os::TreeFolder> hFolder(const std::vector<Text>& pNames, size_t pCount,
                                        std::string* pcNative = nullptr);
  std::optional<Place> hPlace(const Text& pFile);
  // The entry of pFolder that pName names, and its kind with links judged; false when none is
  // there or it may not be followed.
  bool hEntry(const os::TreeFolder& pFolder, const Text& pShown, const Text& pName, std::string& pcName,
              os::NodeKind& pcKind, bool& pcLink);
  // The kind pNode counts as: its own, or for a link that of what it leads to; none, after its
  // line as pShown, for a link that may not be followed.
  std::optional<os::NodeKind> hKindOf(const os::TreeFolder& pFolder, const os::TreeNode& pNode,
                                      const Text& pShown);
  void hWalk(const os::TreeFolder& pFolder, const Text& pText, const std::string& pNative,
             std::vector<Text>& prFiles, int pDepth);
  const os::TreeFolder* hListedFolder(const Text& pFile, const Listed*& pcListed);
  void hPassOver(const Text& pWhat, const std::string& pWhy);

  std::unique_ptr<os::FolderTree> tree_;
  std::optional<os::OpenPathCache> open_;
  std::map<Text, Listed> listed_;
  std::set<Text> reported_;
};

}  // namespace vix::starter
