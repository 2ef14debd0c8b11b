/*
 * Answers the installer's machine questions from the native file system. Removable volumes come
 * from the mount table, with pseudo file systems filtered out, then only the points whose drive
 * type is removable. A root's drive and drive type are taken from the nearest existing folder at
 * or above it. Paths cross between Windows path text and native form through winpath, and a
 * conversion that fails under trap gives an empty result or the no-root type. Programs are started
 * without waiting, and ending the process is handed to endProcessWith.
 */
#include "starter/installer/InstallerMachine.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "files/DriveInfo.h"
#include "platform/os/Mounts.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/ProcessEnd.h"

namespace vix::starter {

namespace {

// The nearest existing folder at or above a root, native; empty when the root is no path.
std::string existingFolder(const Text& pRoot) {
  std::string native;
  if (!trap("starter", [&] { native = winpath::toNative(pRoot); })) return {};
  std::error_code ec;
  // Walks from the native path up through its parents: for /a/b/c where only /a exists, the answer
  // is /a. The loop stops at the top, where parent_path() returns the path itself, so a path with
  // no existing folder ends empty instead of looping.
  for (std::filesystem::path walk = native;; walk = walk.parent_path()) {
    if (std::filesystem::is_directory(walk, ec)) return walk.string();
    if (walk == walk.parent_path()) return {};
  }
}

// Pseudo file systems are skipped before any drive type is asked, so their mount points never
// reach driveType.
bool isPseudo(const std::string& pType) {
  for (const char* type :
       {"proc",    "sysfs",   "devtmpfs",    "devpts",   "cgroup", "cgroup2",   "securityfs",
        "debugfs", "tracefs", "pstore",      "bpf",      "mqueue", "hugetlbfs", "configfs",
        "fusectl", "autofs",  "binfmt_misc", "efivarfs", "nsfs",   "overlay",   "squashfs"}) {
    if (pType == type) return true;
  }
  return false;
}

Text withBackslash(Text pFolder) {
  if (pFolder.empty() || pFolder.back() != u'\\') pFolder += u'\\';
  return pFolder;
}

}  // namespace

std::vector<Text> InstallerMachine::removables() {
  std::vector<std::string> points;
  for (const os::MountEntry& entry : os::mountTable()) {
    if (isPseudo(entry.type)) continue;
    const std::string& point = entry.point;
    // A point mounted twice is kept once; the search runs over the points kept so far.
    if (std::find(points.begin(), points.end(), point) != points.end()) continue;
    if (driveinfo::driveType(point) == driveinfo::kRemovable) points.push_back(point);
  }
  // Sorted in native byte order before conversion, so the list order does not depend on the mount
  // table's order.
  std::sort(points.begin(), points.end());
  std::vector<Text> folders;
  for (const std::string& point : points) folders.push_back(withBackslash(winpath::toWindows(point)));
  return folders;
}

Text InstallerMachine::drive(const Text& pRoot) {
  const std::string folder = existingFolder(pRoot);
  if (folder.empty()) return {};
  const std::optional<driveinfo::Mount> mount = driveinfo::mountOf(folder);
  if (!mount) return {};
  return winpath::toWindows(mount->point);
}

int32_t InstallerMachine::driveType(const Text& pRoot) {
  const std::string folder = existingFolder(pRoot);
  if (folder.empty()) return driveinfo::kNoRoot;
  return driveinfo::driveType(folder);
}

bool InstallerMachine::start(const std::vector<Text>& pArguments, const Text& pFolder) {
  if (pArguments.empty()) return false;
  // trap turns any error raised while finding, starting or releasing the program into false.
  return trap("starter", [&] {
    const std::string program = findProgram(pArguments[0]);
    const std::vector<Text> rest(pArguments.begin() + 1, pArguments.end());
    const pid_t child =
        startProgram(program, rest, pFolder.empty() ? std::string() : winpath::toNative(pFolder));
    releaseChild(child);
  });
}

void InstallerMachine::endProcess(int pExitCode) {
  endProcessWith(pExitCode);
}

}  // namespace vix::starter
