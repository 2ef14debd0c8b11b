/*
 * Judge holds the effective user and one extra trusted uid and tests single names; folders()
 * decides which folders to judge, and distrust runs it before judging the file itself. For a file
 * strictly under the root, each folder between them is judged without following links, and then
 * the root is judged following them. Otherwise the parent is resolved with realpath and every real
 * folder up to "/" is judged. The first fault found ends the walk and is returned as a path and a
 * reason.
 */
#include "platform/os/OwnerTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/os/FileStatus.h"

namespace vix::os {

namespace {

std::string withoutTrailingSlashes(std::string pPath) {
  while (pPath.size() > 1 && pPath.back() == '/') pPath.pop_back();
  return pPath;
}

class Judge {
 public:
  // The effective uid is read once, at construction.
  explicit Judge(uid_t pAlsoTrusted) : user_(::geteuid()), also_(pAlsoTrusted) {}

  std::optional<Distrust> file(const std::string& pPath) const {
    struct stat st {};
    if (::lstat(pPath.c_str(), &st) != 0)
      return fault(pPath, std::string("cannot be examined: ") + std::strerror(errno));
    if (S_ISLNK(st.st_mode)) return fault(pPath, "is a symbolic link");
    // lstat was used, so a link is caught before this test and is never followed.
    if (!S_ISREG(st.st_mode)) return fault(pPath, "is not a plain file");
    if (auto owner = ownerFault(pPath, st)) return owner;
    // 022 are the group and other write bits: mode 0664 fails and 0644 passes.
    if (st.st_mode & 022)
      return fault(pPath, "may be written by group or others (mode " + modeText(st.st_mode) + ")");
    return std::nullopt;
  }

  // pFollow: the path may be a link to the folder (the root), else the name itself is judged.
  std::optional<Distrust> folder(const std::string& pPath, bool pFollow) const {
    struct stat st {};
    const int rc = pFollow ? ::stat(pPath.c_str(), &st) : ::lstat(pPath.c_str(), &st);
    if (rc != 0) return fault(pPath, std::string("cannot be examined: ") + std::strerror(errno));
    if (S_ISLNK(st.st_mode)) return fault(pPath, "is a symbolic link in a folder chain others may share");
    if (!S_ISDIR(st.st_mode)) return fault(pPath, "is not a folder");
    if (auto owner = ownerFault(pPath, st)) return owner;
    // A folder at 01777 passes because the sticky bit is set; 0777 without it fails.
    if ((st.st_mode & 022) && !(st.st_mode & S_ISVTX))
      return fault(pPath, "is a folder that group or others may write without the sticky bit (mode " +
                              modeText(st.st_mode) + ")");
    return std::nullopt;
  }

 private:
  static std::optional<Distrust> fault(const std::string& pPath, std::string pReason) {
    return Distrust{pPath, std::move(pReason)};
  }

  std::optional<Distrust> ownerFault(const std::string& pPath, const struct stat& pStatus) const {
    // uid 0 is always accepted; when also_ equals user_, the third test adds nothing.
    if (pStatus.st_uid == 0 || pStatus.st_uid == user_ || pStatus.st_uid == also_) return std::nullopt;
    return fault(pPath, "belongs to uid " + std::to_string(pStatus.st_uid) + ", neither to this user (uid " +
                            std::to_string(user_) + ") nor to root");
  }

  uid_t user_;
  uid_t also_;
};

std::optional<Distrust> folders(const Judge& pJudge, const std::string& pFile, const std::string& pRoot) {
  // The file must start with the root followed at once by a slash, so root "/opt/a" does not take
  // in "/opt/ab/x"; with root "/", any absolute file longer than one character is below it.
  const bool below = !pRoot.empty() && pRoot.front() == '/' && pFile.size() > pRoot.size() &&
                     pFile.compare(0, pRoot.size(), pRoot) == 0 &&
                     (pRoot == "/" || pFile[pRoot.size()] == '/');
  if (below) {
    // For file /r/a/b/f with root /r, this judges /r/a/b and then /r/a, stops once the folder
    // shrinks to the root's length, and then judges /r following links.
    for (std::string folder = parentFolder(pFile); folder.size() > pRoot.size();
         folder = parentFolder(folder)) {
      if (auto fault = pJudge.folder(folder, false)) return fault;
    }
    return pJudge.folder(pRoot, true);
  }
  char real[PATH_MAX];
  const std::string parent = parentFolder(pFile);
  // realpath resolves the links in the parent, so the loop below meets only real folders; a parent
  // that does not resolve is itself the fault.
  if (!::realpath(parent.c_str(), real))
    return Distrust{parent, std::string("cannot be examined: ") + std::strerror(errno)};
  // The loop ends after judging "/", because parentFolder("/") stays "/".
  for (std::string folder = real;; folder = parentFolder(folder)) {
    if (auto fault = pJudge.folder(folder, false)) return fault;
    if (folder == "/") return std::nullopt;
  }
}

}  // namespace

std::optional<Distrust> distrust(const std::string& pFile, const std::string& pRoot, uid_t pAlsoTrusted) {
  const Judge judge(pAlsoTrusted);
  // This check comes first, so a relative path gets no file-system look at all.
  if (pFile.empty() || pFile.front() != '/') return Distrust{pFile, "is no absolute path"};
  if (auto fault = folders(judge, pFile, withoutTrailingSlashes(pRoot))) return fault;
  return judge.file(pFile);
}

std::optional<Distrust> distrust(const std::string& pFile, const std::string& pRoot) {
  // Passing the user's own uid makes the extra trusted owner the same as this user.
  return distrust(pFile, pRoot, ::geteuid());
}

std::optional<uid_t> ownerOf(const std::string& pNative) {
  struct stat st {};
  if (::stat(pNative.c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

}  // namespace vix::os
