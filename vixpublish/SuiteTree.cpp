#include "vixpublish/SuiteTree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "files/FileLocalTime.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/FileTools.h"
#include "platform/os/TreeWalk.h"
#include "platform/runtime/Error.h"
#include "starter/flow/StarterTime.h"
#include "starter/update/UpdateList.h"
#include "vixpublish/PublishError.h"
#include "vixpublish/ShownName.h"

namespace vix::publish {

// The answer is read and written by the starter's own rules.
using starter::starterStamp;
using starter::UpdateList;

namespace fs = std::filesystem;

namespace {

// Characters of a download address's path that a server reads as something else or that an
// address may not hold unescaped: blanks, "%" (an escape), "?" (the query), "#" (a fragment)
// and the ones an address never carries raw.
bool unsafeInAddress(char16_t pChar) {
  if (pChar >= 0x80) return false;
  return pChar == u' ' || std::u16string_view(u"\"#%<>?[]^`{|}").find(pChar) != std::u16string_view::npos;
}

std::string joined(const std::vector<std::string>& pProblems) {
  std::string text;
  const size_t shown = std::min<size_t>(pProblems.size(), 20);
  for (size_t i = 0; i < shown; ++i) text += "\n  " + pProblems[i];
  if (pProblems.size() > shown) text += "\n  ... and " + std::to_string(pProblems.size() - shown) + " more";
  return text;
}

}  // namespace

std::string nameRefusal(const std::string& pRelative) {
  if (!isUtf8(pRelative)) return "the name is no valid UTF-8";
  const Text name = fromUtf8(pRelative);
  Text path = name;
  std::replace(path.begin(), path.end(), u'/', u'\\');
  for (const char16_t c : name) {
    if (c == u'\\') return "\"\\\" in a name (the answer separates folders with it)";
  }
  const Text refusal = UpdateList::refusal(path);
  if (!refusal.empty()) return "the update check would pass over it (" + toUtf8(refusal) + ")";
  for (const char16_t c : name) {
    if (charToAnsi(c) < 0)
      return "\"" + toUtf8(Text(1, c)) + "\" has no place in the answer's code page (Windows-1252)";
    if (unsafeInAddress(c))
      return "\"" + toUtf8(Text(1, c)) + "\" cannot stand in a download address as it is";
  }
  return {};
}

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The walk of one suite tree: every folder opened relative to its parent, no link followed
// before it is judged, and each name checked as the answer needs it.
class TreeReader {
 public:
  TreeReader(const std::string& pRoot, std::vector<std::pair<FileId, std::string>> pNever)
      : tree_(pRoot), root_(pRoot), never_(std::move(pNever)) {}

  void walk(const os::TreeFolder& pFolder, const std::string& pRelative) {
    std::vector<os::TreeNode> nodes;
    if (!os::FolderTree::list(pFolder, nodes)) {
      problems_.push_back(shownName(pRelative.empty() ? "." : pRelative) + ": the folder cannot be read (" +
                          std::strerror(errno) + ")");
      return;
    }
    const bool serverFolder = std::any_of(nodes.begin(), nodes.end(), [](const os::TreeNode& pNode) {
      return pNode.kind == os::NodeKind::folder && upper(fromUtf8(pNode.name)) == u"WEBINIT";
    });
    for (const os::TreeNode& node : nodes) {
      const std::string relative = pRelative.empty() ? node.name : pRelative + "/" + node.name;
      if (node.kind == os::NodeKind::folder) {
        const Text name = upper(fromUtf8(node.name));
        // The installation's own update folder is no part of the suite.
        if (pRelative.empty() && name == u"_UPDATE") continue;
        if (serverFolder && name == u"WEB") {
          leftOut_.push_back(relative);
          continue;
        }
        std::optional<os::TreeFolder> child = os::FolderTree::openChild(pFolder, node.name);
        if (!child) {
          problems_.push_back(
              shownName(relative) +
              (errno == ELOOP ? ": a folder that holds itself"
                              : ": the folder cannot be read (" + std::string(std::strerror(errno)) + ")"));
          continue;
        }
        walk(*child, relative);
        continue;
      }
      file(pFolder, node, relative);
    }
  }

  os::FolderTree tree_;
  std::string root_;
  std::vector<std::pair<FileId, std::string>> never_;
  std::vector<SuiteFile> files_;
  std::vector<std::string> problems_;
  std::vector<std::string> leftOut_;
  std::map<Text, std::string> byUpperPath_;

 private:
  void file(const os::TreeFolder& pFolder, const os::TreeNode& pNode, const std::string& pRelative) {
    bool link = false;
    if (pNode.kind == os::NodeKind::link) {
      const os::LinkJudgement judgement = tree_.judge(pFolder, pNode.name);
      const std::string to = " (to \"" + shownName(judgement.text) + "\")";
      switch (judgement.verdict) {
        case os::LinkJudgement::Verdict::leaves:
          problems_.push_back(shownName(pRelative) + ": a link that leaves the suite tree" + to);
          return;
        case os::LinkJudgement::Verdict::dangles:
          problems_.push_back(shownName(pRelative) + ": a link that leads nowhere" + to);
          return;
        case os::LinkJudgement::Verdict::loops:
          problems_.push_back(shownName(pRelative) + ": a link that loops" + to);
          return;
        case os::LinkJudgement::Verdict::inside:
          break;
      }
      if (judgement.kind == os::NodeKind::folder) {
        problems_.push_back(shownName(pRelative) + ": a link to a folder (the answer lists files only)" + to);
        return;
      }
      if (judgement.kind != os::NodeKind::file) {
        problems_.push_back(shownName(pRelative) + ": no plain file" + to);
        return;
      }
      link = true;
    } else if (pNode.kind != os::NodeKind::file) {
      problems_.push_back(shownName(pRelative) + ": no plain file");
      return;
    }
    const std::string why = nameRefusal(pRelative);
    if (!why.empty()) {
      problems_.push_back(shownName(pRelative) + ": " + why);
      return;
    }
    struct stat status {};
    const os::UniqueFd fd = tree_.openFile(pFolder, pNode.name, link, status);
    if (!fd) {
      problems_.push_back(shownName(pRelative) + ": cannot be read (" + std::strerror(errno) + ")");
      return;
    }
    for (const auto& [id, name] : never_) {
      if (id == FileId(status.st_dev, status.st_ino)) {
        problems_.push_back(shownName(pRelative) + ": the same file as " + shownName(name) +
                            ", which is never published");
        return;
      }
    }
    SuiteFile file;
    // The path the build reads the file by holds no link: a link's file by where it lies in the tree.
    file.native = link ? os::openFilePath(fd.get()) : root_ + "/" + pRelative;
    file.relative = pRelative;
    file.path = fromUtf8(pRelative);
    std::replace(file.path.begin(), file.path.end(), u'/', u'\\');
    const auto [at, added] = byUpperPath_.emplace(upper(file.path), pRelative);
    if (!added) {
      problems_.push_back(shownName(pRelative) + ": differs from " + shownName(at->second) +
                          " only in letter case, which an installation does not tell apart");
      return;
    }
    // The stamp as the installations' file tools read a file's time, to the second.
    // The build reads the file by that path later, so a path the system cannot take (one longer
    // than PATH_MAX) is refused here, with the system's reason.
    errno = 0;
    const std::optional<os::PathStatus> path =
        file.native.empty() ? std::nullopt : os::pathStatus(file.native);
    if (!path || !path->regular) {
      std::string why = "it has no path of its own";
      if (!file.native.empty()) why = path ? "it is no longer a plain file" : std::strerror(errno);
      problems_.push_back(shownName(pRelative) + ": its size and time cannot be read (" + why + ")");
      return;
    }
    file.size = path->size;
    file.stamp = starterStamp(localDateFromUtc(path->modifiedSeconds));
    files_.push_back(std::move(file));
  }
};

}  // namespace

std::vector<SuiteFile> readSuiteTree(const std::string& pRoot,
                                     const std::vector<std::string>& pNeverPublished,
                                     std::vector<std::string>* pLeftOut) {
  std::error_code error;
  if (!fs::is_directory(pRoot, error)) throw PublishError(pRoot + ": no suite folder (it is no folder)");
  bool marked = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(pRoot, error)) {
    if (upper(fromUtf8(entry.path().filename().string())) == u"VIXROOT.INF" && entry.is_regular_file(error)) {
      marked = true;
    }
  }
  if (error) throw PublishError(pRoot + ": the suite folder cannot be read: " + error.message());
  if (!marked) throw PublishError(pRoot + ": no suite folder, it holds no VixRoot.inf");

  // Files that are never published, wherever they lie and by whatever name: the same file is the
  // same device and inode, so a hard link to one is one of them.
  std::vector<std::pair<FileId, std::string>> never;
  for (const std::string& file : pNeverPublished) {
    const std::optional<FileId> id = os::fileIdentity(file);
    if (id) never.emplace_back(*id, file);
  }
  std::unique_ptr<TreeReader> reader;
  try {
    reader = std::make_unique<TreeReader>(pRoot, std::move(never));
  } catch (const VixError& e) {
    throw PublishError(pRoot + ": the suite folder cannot be read: " + e.description());
  }
  reader->walk(reader->tree_.rootFolder(), std::string());
  if (!reader->problems_.empty()) {
    std::sort(reader->problems_.begin(), reader->problems_.end());
    throw PublishError(pRoot +
                       ": the suite cannot be published, nothing was written:" + joined(reader->problems_));
  }
  if (pLeftOut) {
    *pLeftOut = std::move(reader->leftOut_);
    std::sort(pLeftOut->begin(), pLeftOut->end());
  }
  std::vector<SuiteFile> files = std::move(reader->files_);
  std::sort(files.begin(), files.end(),
            [](const SuiteFile& a, const SuiteFile& b) { return a.relative < b.relative; });
  return files;
}

}  // namespace vix::publish
