/*
 * Keeps every open below one root: folders are opened relative to their parent's descriptor with
 * O_NOFOLLOW, and a link is resolved by openat2 with RESOLVE_BENEATH from the root's descriptor,
 * starting at the parent's place as the realpath of its /proc/self/fd entry shows it against
 * realRoot_. Each TreeFolder carries the identities of the folders above it, which adopt and judge
 * compare to refuse loops. openPath walks name by name through openStep; OpenPathCache keeps the
 * last chain open and reopens only what differs.
 */
#include "platform/os/TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vix::os {

namespace {

// Empty on any failure, such as a name that is no link.
std::string readLinkAt(int pFolder, const std::string& pName) {
  std::string text(PATH_MAX, '\0');
  const ssize_t got = ::readlinkat(pFolder, pName.c_str(), text.data(), text.size());
  if (got < 0) return {};
  text.resize(static_cast<size_t>(got));
  return text;
}

// An absolute path below pBase: what follows it ("" for pBase itself), or empty when it lies
// elsewhere.
std::optional<std::string> below(const std::string& pPath, const std::string& pBase) {
  // With the root "/" every absolute path is below it: "/a/b" gives "a/b".
  if (pBase == "/") return pPath.substr(1);
  if (pPath == pBase) return std::string();
  // The next character must be '/': with base "/r", "/r/x" gives "x" but "/rx" lies elsewhere.
  if (pPath.size() > pBase.size() && pPath.compare(0, pBase.size(), pBase) == 0 && pPath[pBase.size()] == '/')
    return pPath.substr(pBase.size() + 1);
  return std::nullopt;
}

int openBeneath(int pRoot, const std::string& pPath, int pFlags) {
  open_how how{};
  how.flags = static_cast<uint64_t>(pFlags | O_CLOEXEC);
  // RESOLVE_BENEATH fails with EXDEV when any step, an absolute link or a "..", would leave pRoot;
  // RESOLVE_NO_MAGICLINKS refuses /proc links to descriptors.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* path = pPath.empty() ? "." : pPath.c_str();
  // At most nine tries; the last EAGAIN is returned as it is.
  for (int attempt = 0;; ++attempt) {
    const long fd = ::syscall(SYS_openat2, pRoot, path, &how, sizeof how);
    // EAGAIN: a rename elsewhere in the tree raced the check of a "..", which is worth another look.
    if (fd >= 0 || errno != EAGAIN || attempt == 8) return static_cast<int>(fd);
  }
}

NodeKind kindOf(mode_t pMode) {
  if (S_ISREG(pMode)) return NodeKind::file;
  if (S_ISDIR(pMode)) return NodeKind::folder;
  if (S_ISLNK(pMode)) return NodeKind::link;
  return NodeKind::other;
}

}  // namespace

// The kernel resolves this link to the open file itself, so it still works after the file is
// renamed.
std::string descriptorPath(int pFd) {
  return "/proc/self/fd/" + std::to_string(pFd);
}

std::string TreeFolder::entryPath(const std::string& pName) const {
  return descriptorPath(fd_.get()) + "/" + pName;
}

std::string linkProblem(const LinkJudgement& pJudgement) {
  const std::string link = "a symbolic link to \"" + pJudgement.text + "\"";
  switch (pJudgement.verdict) {
    case LinkJudgement::Verdict::leaves:
      return link + ", which leads out of the tree";
    case LinkJudgement::Verdict::dangles:
      return link + ", which leads nowhere";
    case LinkJudgement::Verdict::loops:
      return link + ", which loops";
    case LinkJudgement::Verdict::inside:
      break;
  }
  if (pJudgement.kind == NodeKind::other) return link + ", which names no plain file or folder";
  return {};
}

FolderTree::FolderTree(const std::string& pRoot) : root_(pRoot) {
  rootFd_ = UniqueFd(::open(pRoot.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  if (!rootFd_) raiseFileError(errno, pRoot);
  struct stat status {};
  if (::fstat(rootFd_.get(), &status) != 0) raiseFileError(errno, pRoot);
  device_ = status.st_dev;
  inode_ = status.st_ino;
  // realRoot_ is the root as the kernel names it now, links resolved; resolveBeneath places
  // folders and absolute link texts against it.
  char* real = ::realpath(descriptorPath(rootFd_.get()).c_str(), nullptr);
  if (!real) raiseFileError(errno, pRoot);
  realRoot_ = real;
  std::free(real);
}

TreeFolder FolderTree::rootFolder() const {
  TreeFolder folder;
  // A descriptor of its own, owned by the TreeFolder and closed with it; the identity is the
  // root's, taken once at construction, and above_ stays empty.
  folder.fd_ = UniqueFd(::openat(rootFd_.get(), ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  if (!folder.fd_) raiseFileError(errno, root_);
  struct stat status {};
  if (::fstat(folder.fd_.get(), &status) != 0) raiseFileError(errno, root_);
  folder.device_ = device_;
  folder.inode_ = inode_;
  folder.mode_ = status.st_mode & 07777;
  folder.owner_ = status.st_uid;
  return folder;
}

bool FolderTree::list(const TreeFolder& pFolder, std::vector<TreeNode>& pcNodes) {
  pcNodes.clear();
  // Back to the start, so a folder listed a second time yields all its names again.
  if (::lseek(pFolder.fd(), 0, SEEK_SET) < 0) return false;
  // One 64 KiB buffer per thread, reused across calls, aligned so entries can be read as dirent64.
  alignas(dirent64) static thread_local char buffer[65536];
  for (;;) {
    const ssize_t got = ::getdents64(pFolder.fd(), buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      // Each record's length leads to the next; names are copied out before the buffer is
      // refilled.
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      NodeKind kind = NodeKind::other;
      switch (entry->d_type) {
        case DT_REG:
          kind = NodeKind::file;
          break;
        case DT_DIR:
          kind = NodeKind::folder;
          break;
        case DT_LNK:
          kind = NodeKind::link;
          break;
        // File systems that do not report the type are asked for it without following a link; an
        // entry gone meanwhile is skipped.
        case DT_UNKNOWN: {
          struct stat status {};
          if (::fstatat(pFolder.fd(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
          kind = kindOf(status.st_mode);
          break;
        }
        default:
          break;
      }
      pcNodes.push_back({std::string(name), kind});
    }
  }
}

std::optional<TreeFolder> FolderTree::adopt(UniqueFd pFd, const TreeFolder* pParent) {
  struct stat status {};
  if (::fstat(pFd.get(), &status) != 0) return std::nullopt;
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  TreeFolder folder;
  folder.device_ = status.st_dev;
  folder.inode_ = status.st_ino;
  folder.mode_ = status.st_mode & 07777;
  folder.owner_ = status.st_uid;
  // above_ is the parent's chain plus the parent; finding the new folder in it means a loop, so a
  // link in /r/a that names /r gives ELOOP.
  if (pParent) {
    folder.above_ = pParent->above_;
    folder.above_.emplace_back(pParent->device_, pParent->inode_);
    const std::pair<dev_t, ino_t> own(status.st_dev, status.st_ino);
    if (std::find(folder.above_.begin(), folder.above_.end(), own) != folder.above_.end()) {
      errno = ELOOP;
      return std::nullopt;
    }
  }
  folder.fd_ = std::move(pFd);
  return folder;
}

// O_NOFOLLOW makes a link fail with ELOOP and O_DIRECTORY a non-folder with ENOTDIR; adopt then
// adds the loop check.
std::optional<TreeFolder> FolderTree::openChild(const TreeFolder& pParent, const std::string& pName) {
  UniqueFd fd(
      ::openat(pParent.fd(), pName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return adopt(std::move(fd), &pParent);
}

std::optional<TreeFolder> FolderTree::makeChild(const TreeFolder& pParent, const std::string& pName,
                                                mode_t pMode) {
  // An existing name is taken as it is, its mode untouched; openChild then refuses it when it is a
  // link or no folder. Only the permission bits of pMode are passed.
  if (::mkdirat(pParent.fd(), pName.c_str(), pMode & 0777) != 0 && errno != EEXIST) return std::nullopt;
  return openChild(pParent, pName);
}

int FolderTree::remove(const TreeFolder& pParent, const std::string& pName, bool pFolder) {
  return ::unlinkat(pParent.fd(), pName.c_str(), pFolder ? AT_REMOVEDIR : 0);
}

int FolderTree::resolveBeneath(const TreeFolder& pParent, const std::string& pName, int pFlags,
                               std::string* pcText) const {
  // Empty for a name that is no link; the path opened below is then the name itself.
  const std::string text = readLinkAt(pParent.fd(), pName);
  if (pcText) *pcText = text;
  // The parent's place below the root, as the kernel sees it now.
  char* real = ::realpath(descriptorPath(pParent.fd()).c_str(), nullptr);
  if (!real) return -1;
  // A parent moved out of the root by now gives EXDEV.
  const std::optional<std::string> place = below(real, realRoot_);
  std::free(real);
  if (!place) {
    errno = EXDEV;
    return -1;
  }
  // Absolute text: "/r/c/d" with realRoot_ "/r" opens "c/d" beneath the root, while "/etc" gives
  // EXDEV.
  if (!text.empty() && text[0] == '/') {
    // The root's own path, written out: the same place below the root.
    const std::optional<std::string> inside = below(text, realRoot_);
    if (!inside) {
      errno = EXDEV;
      return -1;
    }
    return openBeneath(rootFd_.get(), *inside, pFlags);
  }
  // Relative: the parent's place plus the name, whose link the kernel follows within the root;
  // with the parent at "a" and the name "b" this opens "a/b".
  return openBeneath(rootFd_.get(), place->empty() ? pName : *place + "/" + pName, pFlags);
}

LinkJudgement FolderTree::judge(const TreeFolder& pParent, const std::string& pName) const {
  LinkJudgement judgement;
  const UniqueFd fd(resolveBeneath(pParent, pName, O_PATH, &judgement.text));
  if (!fd) {
    // EXDEV from leaving the root, ELOOP from a loop of links; any other failure, such as a
    // missing target, counts as dangling, as does a failed fstat below.
    judgement.verdict = errno == EXDEV   ? LinkJudgement::Verdict::leaves
                        : errno == ELOOP ? LinkJudgement::Verdict::loops
                                         : LinkJudgement::Verdict::dangles;
    return judgement;
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return judgement;
  judgement.verdict = LinkJudgement::Verdict::inside;
  judgement.kind = kindOf(status.st_mode);
  // A link "up" to ".." in a folder reached from the root names the root, which is in above_:
  // loops.
  if (judgement.kind == NodeKind::folder) {
    // A folder the walk came through: entering it would never end.
    const std::pair<dev_t, ino_t> own(status.st_dev, status.st_ino);
    if (own == std::make_pair(pParent.device_, pParent.inode_) ||
        std::find(pParent.above_.begin(), pParent.above_.end(), own) != pParent.above_.end())
      judgement.verdict = LinkJudgement::Verdict::loops;
  }
  return judgement;
}

std::optional<TreeFolder> FolderTree::enterLink(const TreeFolder& pParent, const std::string& pName) const {
  UniqueFd fd(resolveBeneath(pParent, pName, O_RDONLY | O_DIRECTORY | O_NONBLOCK, nullptr));
  if (!fd) return std::nullopt;
  return adopt(std::move(fd), &pParent);
}

UniqueFd FolderTree::openFile(const TreeFolder& pParent, const std::string& pName, bool pThroughLink,
                              struct stat& pcStatus) const {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  UniqueFd fd(pThroughLink ? resolveBeneath(pParent, pName, kFlags, nullptr)
                           : ::openat(pParent.fd(), pName.c_str(), kFlags | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fd;
  if (::fstat(fd.get(), &pcStatus) != 0) return UniqueFd();
  // The type is checked on what was opened, so a name swapped between listing and opening is still
  // caught.
  if (!S_ISREG(pcStatus.st_mode)) {
    errno = S_ISDIR(pcStatus.st_mode) ? EISDIR : EINVAL;
    return UniqueFd();
  }
  return fd;
}

std::optional<struct stat> FolderTree::status(const TreeFolder& pParent, const std::string& pName,
                                              bool pThroughLink) const {
  struct stat status {};
  if (!pThroughLink) {
    if (::fstatat(pParent.fd(), pName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return status;
  }
  const UniqueFd fd(resolveBeneath(pParent, pName, O_PATH, nullptr));
  if (!fd || ::fstat(fd.get(), &status) != 0) return std::nullopt;
  return status;
}

std::optional<TreeFolder> FolderTree::openStep(const TreeFolder& pFolder, const std::string& pName,
                                               bool pJudgeLinks, const std::string& pWalked,
                                               std::string& pcProblem) const {
  // The plain step first; its errno is kept for the report when the name is neither a folder nor a
  // link.
  std::optional<TreeFolder> next = openChild(pFolder, pName);
  if (next) return next;
  const int why = errno;
  struct stat status {};
  const bool link =
      ::fstatat(pFolder.fd(), pName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
  if (link && pJudgeLinks) {
    const LinkJudgement judgement = judge(pFolder, pName);
    // Only a link judged inside that names a folder is entered; enterLink may still refuse it with
    // ELOOP.
    if (judgement.verdict == LinkJudgement::Verdict::inside && judgement.kind == NodeKind::folder)
      next = enterLink(pFolder, pName);
    // A link inside that names a file is reported as naming no folder; the other verdicts take
    // linkProblem's words.
    if (!next) {
      pcProblem = pWalked + ": " +
                  (judgement.verdict == LinkJudgement::Verdict::inside && judgement.kind != NodeKind::other
                       ? "a symbolic link to \"" + judgement.text + "\", which names no folder"
                       : linkProblem(judgement));
      errno = ELOOP;
    }
    return next;
  }
  if (link) {
    pcProblem =
        pWalked + ": a symbolic link to \"" + readLinkAt(pFolder.fd(), pName) + "\", which is never followed";
    errno = ELOOP;
    return std::nullopt;
  }
  // For example "a/b: missing" for ENOENT; other errors use the system's text.
  pcProblem = pWalked + ": " +
              (why == ENOENT    ? "missing"
               : why == ENOTDIR ? "no folder"
                                : std::strerror(why));
  errno = why;
  return std::nullopt;
}

std::vector<std::string> FolderTree::namesOf(const std::string& pRelative) {
  std::vector<std::string> names;
  for (size_t start = 0; start < pRelative.size();) {
    size_t end = pRelative.find('/', start);
    if (end == std::string::npos) end = pRelative.size();
    // Empty names are skipped: "a//b/" gives a and b, and "" gives none, the root.
    if (end > start) names.push_back(pRelative.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::optional<TreeFolder> FolderTree::openPath(const std::string& pRelative, bool pJudgeLinks,
                                               std::string& pcProblem) const {
  std::optional<TreeFolder> folder(rootFolder());
  std::string walked;
  for (const std::string& name : namesOf(pRelative)) {
    walked += (walked.empty() ? "" : "/") + name;
    folder = openStep(*folder, name, pJudgeLinks, walked, pcProblem);
    if (!folder) return std::nullopt;
  }
  return folder;
}

const TreeFolder* OpenPathCache::open(const std::string& pRelative, std::string& pcProblem) {
  const std::vector<std::string> names = FolderTree::namesOf(pRelative);
  // chain_ always holds the root plus one folder per entry of names_.
  if (chain_.empty()) {
    chain_.push_back(tree_.rootFolder());
    names_.clear();
  }
  // Keeps the shared leading names: with a, b, c open, "a/b/d" keeps the root, a and b and opens
  // only d.
  size_t same = 0;
  while (same < names_.size() && same < names.size() && names_[same] == names[same]) ++same;
  chain_.resize(same + 1);
  names_.resize(same);
  std::string walked;
  // walked is built over every name, kept or not, so a problem names the full path below the root.
  for (size_t i = 0; i < names.size(); ++i) {
    walked += (i ? "/" : "") + names[i];
    if (i < same) continue;
    std::optional<TreeFolder> next = tree_.openStep(chain_.back(), names[i], judgeLinks_, walked, pcProblem);
    // On failure the folders opened so far stay with their names, so the next call reuses them.
    if (!next) return nullptr;
    chain_.push_back(std::move(*next));
    names_.push_back(names[i]);
  }
  // chain_ may shrink or grow on the next call, which ends this pointer's life.
  return &chain_.back();
}

// stat follows links, so the identity is that of what a link names.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string& pNative) {
  struct stat status {};
  if (::stat(pNative.c_str(), &status) != 0) return std::nullopt;
  return std::make_pair(status.st_dev, status.st_ino);
}

std::string openFilePath(int pFd) {
  char* real = ::realpath(descriptorPath(pFd).c_str(), nullptr);
  if (!real) return {};
  std::string path(real);
  std::free(real);
  return path;
}

mode_t processUmask() {
  // Linux names it in the process status; umask(2) alone could only read it by changing it.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // A line such as "Umask:\t0022": strtoul skips the whitespace and reads octal, giving 022.
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  // Without that line, the mask is set to 022 for a moment and put back.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace vix::os
