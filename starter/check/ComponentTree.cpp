/*
 * Finds component folders and files below the suite root through an os::FolderTree. Each
 * backslash-separated name is taken one folder at a time, with the exact name first and a
 * case-blind match second, and symbolic links are judged through hKindOf, which reports each
 * refused one once on standard error. files walks a bin folder depth first and records each file's
 * exact native folder and name in listed_, so modified and remove can reopen that folder through
 * the OpenPathCache in open_; unlisted paths fall back to a fresh lookup through hPlace. When the
 * root cannot be opened, tree_ stays null and every query comes back empty or false.
 */
#include "starter/check/ComponentTree.h"

#include <cerrno>
#include <cstdio>

#include "platform/runtime/Error.h"
#include "platform/winpath/FolderListing.h"

namespace vix::starter {

namespace {

// Deep enough for every suite, short of a tree without end.
constexpr int kMaxDepth = 64;

// Splits a suite path at backslashes and drops empty names: "Libs\Core\bin" gives {Libs, Core,
// bin}, "Libs\" gives {Libs}, and an empty path gives none.
std::vector<Text> namesOf(const Text& pPath) {
  std::vector<Text> names;
  size_t start = 0;
  for (;;) {
    const size_t at = pPath.find(u'\\', start);
    const Text name = pPath.substr(start, at == Text::npos ? Text::npos : at - start);
    if (!name.empty()) names.push_back(name);
    if (at == Text::npos) return names;
    start = at + 1;
  }
}

}  // namespace

ComponentTree::ComponentTree(const std::string& pRoot) {
  // If the tree fails, tree_ stays null and hFolder finds nothing; if only the cache fails, listed
  // files are looked up again by name.
  try {
    tree_ = std::make_unique<os::FolderTree>(pRoot);
    open_.emplace(*tree_, true);
  } catch (const VixError&) {
    // no root, no components
  }
}

void ComponentTree::hPassOver(const Text& pWhat, const std::string& pWhy) {
  // reported_ keeps each path to one line, however often walks and lookups meet the same link.
  if (!reported_.insert(pWhat).second) return;
  std::fprintf(stderr, "VixStarter: installation check: passed over %s: %s\n", toUtf8(pWhat).c_str(),
               pWhy.c_str());
}

bool ComponentTree::hEntry(const os::TreeFolder& pFolder, const Text& pShown, const Text& pName,
                           std::string& pcName, os::NodeKind& pcKind, bool& pcLink) {
  std::vector<os::TreeNode> nodes;
  if (!os::FolderTree::list(pFolder, nodes)) return false;
  const std::string exact = toUtf8(pName);
  const os::TreeNode* found = nullptr;
  // An exact name wins over any case-blind match; only when none is exact does the first name
  // equal in upper case count.
  for (const os::TreeNode& node : nodes) {
    if (node.name == exact) found = &node;
  }
  if (!found) {
    const Text wanted = upper(pName);
    for (const os::TreeNode& node : nodes) {
      if (upper(fromUtf8(node.name)) == wanted) {
        found = &node;
        break;
      }
    }
  }
  if (!found) return false;
  const std::optional<os::NodeKind> kind = hKindOf(pFolder, *found, pShown);
  if (!kind) return false;
  pcName = found->name;
  pcKind = *kind;
  // pcKind is the kind of the link's target, while pcLink tells the caller to enter or open
  // through the link.
  pcLink = found->kind == os::NodeKind::link;
  return true;
}

std::optional<os::NodeKind> ComponentTree::hKindOf(const os::TreeFolder& pFolder, const os::TreeNode& pNode,
                                                   const Text& pShown) {
  if (pNode.kind != os::NodeKind::link) return pNode.kind;
  const os::LinkJudgement judgement = tree_->judge(pFolder, pNode.name);
  if (const std::string problem = os::linkProblem(judgement); !problem.empty()) {
    hPassOver(pShown, problem);
    return std::nullopt;
  }
  return judgement.kind;
}

std::optional<os::TreeFolder> ComponentTree::hFolder(const std::vector<Text>& pNames, size_t pCount,
                                                     std::string* pcNative) {
  if (!tree_) return std::nullopt;
  std::optional<os::TreeFolder> folder = tree_->rootFolder();
  Text shown;
  for (size_t i = 0; i < pCount && folder; ++i) {
    // The path as the user sees it, e.g. "Libs\Core\", used only for the line hPassOver writes.
    shown += pNames[i] + u"\\";
    std::string name;
    os::NodeKind kind;
    bool link = false;
    // Every step must be a folder, a link counting by its target; a file or a refused link on the
    // way ends the lookup.
    if (!hEntry(*folder, shown, pNames[i], name, kind, link) || kind != os::NodeKind::folder)
      return std::nullopt;
    folder = link ? tree_->enterLink(*folder, name) : os::FolderTree::openChild(*folder, name);
    // Joins the exact names with "/": Libs, Core, bin give "Libs/Core/bin", the folder that
    // listed_ records for each file.
    if (pcNative) *pcNative += (pcNative->empty() ? "" : "/") + name;
  }
  return folder;
}

const os::TreeFolder* ComponentTree::hListedFolder(const Text& pFile, const Listed*& pcListed) {
  const auto found = listed_.find(pFile);
  // Only paths that files has listed are served from the cache; any other path gets null and is
  // looked up by name.
  if (found == listed_.end() || !open_) return nullptr;
  std::string problem;
  pcListed = &found->second;
  return open_->open(found->second.folder, problem);
}

std::optional<ComponentTree::Place> ComponentTree::hPlace(const Text& pFile) {
  const std::vector<Text> names = namesOf(pFile);
  if (names.empty()) return std::nullopt;
  // All names but the last must be folders, and the last must be a file or a link judged to lead
  // to one.
  std::optional<os::TreeFolder> folder = hFolder(names, names.size() - 1);
  if (!folder) return std::nullopt;
  std::string name;
  os::NodeKind kind;
  bool link = false;
  if (!hEntry(*folder, pFile, names.back(), name, kind, link) || kind != os::NodeKind::file)
    return std::nullopt;
  return Place{std::move(*folder), name, link};
}

std::vector<Text> ComponentTree::folders() {
  std::vector<Text> result;
  const std::optional<os::TreeFolder> libs = hFolder({u"Libs"}, 1);
  if (!libs) return result;
  std::vector<os::TreeNode> nodes;
  try {
    nodes = winpath::listTreeFolder(*libs, "Libs");
  } catch (const VixError&) {
    return result;
  }
  for (const os::TreeNode& node : nodes) {
    const Text name = fromUtf8(node.name);
    // A name holding a backslash could not be told apart from a separator in the suite's paths, so
    // it is skipped.
    if (name.find(u'\\') != Text::npos) continue;
    if (hKindOf(*libs, node, u"Libs\\" + name + u"\\") == os::NodeKind::folder)
      result.push_back(u"Libs\\" + name + u"\\");
  }
  return result;
}

std::vector<Text> ComponentTree::files(const Text& pFolder) {
  std::vector<Text> result;
  // pFolder ends in a backslash, so "Libs\Core\" + "bin" names the bin folder, and native collects
  // its exact path for listed_.
  const std::vector<Text> names = namesOf(pFolder + u"bin");
  std::string native;
  const std::optional<os::TreeFolder> bin = hFolder(names, names.size(), &native);
  if (bin) hWalk(*bin, pFolder + u"bin\\", native, result, 0);
  return result;
}

void ComponentTree::hWalk(const os::TreeFolder& pFolder, const Text& pText, const std::string& pNative,
                          std::vector<Text>& prFiles, int pDepth) {
  std::vector<os::TreeNode> nodes;
  try {
    nodes = winpath::listTreeFolder(pFolder, toUtf8(pText));
  } catch (const VixError&) {
    return;
  }
  struct Sub {
    std::string name;
    bool link;
  };
  std::vector<Sub> subfolders;
  for (const os::TreeNode& node : nodes) {
    const Text name = fromUtf8(node.name);
    if (name.find(u'\\') != Text::npos) continue;
    const std::optional<os::NodeKind> kind = hKindOf(pFolder, node, pText + name);
    const bool link = node.kind == os::NodeKind::link;
    // Files are recorded before any subfolder is entered, so a folder's files come ahead of those
    // of its subfolders.
    if (kind == os::NodeKind::file) {
      prFiles.push_back(pText + name);
      listed_[prFiles.back()] = Listed{pNative, node.name, link};
    }
    if (kind == os::NodeKind::folder) subfolders.push_back({node.name, link});
  }
  // At depth 64 the folder's own files are still listed, but its subfolders are not entered.
  if (pDepth >= kMaxDepth) return;
  for (const Sub& sub : subfolders) {
    std::optional<os::TreeFolder> child =
        sub.link ? tree_->enterLink(pFolder, sub.name) : os::FolderTree::openChild(pFolder, sub.name);
    const Text text = pText + fromUtf8(sub.name) + u"\\";
    if (!child) {
      // Only a loop (ELOOP) is reported; any other failure drops the subfolder without a line.
      if (errno == ELOOP) hPassOver(text, "a folder that holds itself, which would never end");
      continue;
    }
    hWalk(*child, text, pNative + "/" + sub.name, prFiles, pDepth + 1);
  }
}

std::optional<int64_t> ComponentTree::modified(const Text& pFile) {
  const Listed* listed = nullptr;
  if (const os::TreeFolder* folder = hListedFolder(pFile, listed)) {
    const std::optional<struct stat> status = tree_->status(*folder, listed->name, listed->link);
    if (!status) return std::nullopt;
    // Only whole seconds of st_mtim are kept.
    return static_cast<int64_t>(status->st_mtim.tv_sec);
  }
  const std::optional<Place> place = hPlace(pFile);
  if (!place) return std::nullopt;
  const std::optional<struct stat> status = tree_->status(place->folder, place->name, place->link);
  if (!status) return std::nullopt;
  return static_cast<int64_t>(status->st_mtim.tv_sec);
}

bool ComponentTree::remove(const Text& pFile) {
  const Listed* listed = nullptr;
  // Removing the exact recorded name through the cached folder takes away a link itself, not its
  // target.
  if (const os::TreeFolder* folder = hListedFolder(pFile, listed))
    return os::FolderTree::remove(*folder, listed->name, false) == 0;
  const std::vector<Text> names = namesOf(pFile);
  if (names.empty()) return false;
  const std::optional<os::TreeFolder> folder = hFolder(names, names.size() - 1);
  if (!folder) return false;
  std::vector<os::TreeNode> nodes;
  if (!os::FolderTree::list(*folder, nodes)) return false;
  // This fallback compares names exactly, without the case-blind match, and passes folders over.
  for (const os::TreeNode& node : nodes) {
    if (node.kind != os::NodeKind::folder && fromUtf8(node.name) == names.back())
      return os::FolderTree::remove(*folder, node.name, false) == 0;
  }
  return false;
}

os::UniqueFd ComponentTree::open(const Text& pFile) {
  const std::optional<Place> place = hPlace(pFile);
  // Always resolves afresh through hPlace rather than listed_; the status that openFile fills is
  // not passed on.
  if (!place) return {};
  struct stat status {};
  return tree_->openFile(place->folder, place->name, place->link, status);
}

}  // namespace vix::starter
