/*
 * Answers drive questions for a native folder by resolving it to its real path and matching that
 * path against the OS mount table. mountOf picks the longest mount point that holds the path, and
 * driveType sorts that mount's file system type into a drive code. isMountPoint compares the
 * device and inode of a folder with those of its parent, then falls back to the mount table. Free
 * space goes straight to the OS layer.
 */
#include "files/DriveInfo.h"

#include <limits.h>
#include <stdlib.h>

#include <string_view>

#include "platform/os/FileAttributes.h"
#include "platform/os/Mounts.h"

namespace vix::driveinfo {

namespace {

// True when folder equals path or is an ancestor of it at a whole-component boundary: "/mnt" is a
// prefix folder of "/mnt/usb" but not of "/mntx". The root matches every path.
bool isPrefixFolder(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Resolves symbolic links and "." or ".." parts so that mount points are compared with the real
// path. When realpath fails, for example because the path does not exist, the path is used as
// given.
std::string realFolder(const std::string& nativePath) {
  char buf[PATH_MAX];
  if (realpath(nativePath.c_str(), buf)) return buf;
  return nativePath;
}

bool isAnyOf(std::string_view type, std::initializer_list<std::string_view> types) {
  for (std::string_view t : types) {
    if (type == t) return true;
  }
  return false;
}

}  // namespace

std::optional<uint64_t> freeBytes(const std::string& nativeFolder) {
  return os::freeBytes(nativeFolder);
}

std::optional<Mount> mountOf(const std::string& nativePath) {
  // Without resolving, a link that points into another mount would be matched against the mount
  // that holds the link itself.
  const std::string path = realFolder(nativePath);
  std::optional<Mount> best;
  for (const os::MountEntry& entry : os::mountTable()) {
    // A later mount on the same point hides the earlier one, so ties go to the later entry.
    if (isPrefixFolder(entry.point, path) && (!best || entry.point.size() >= best->point.size())) {
      best = Mount{entry.point, entry.type};
    }
  }
  return best;
}

int32_t driveType(const std::string& nativeFolder) {
  const std::optional<os::PathStatus> st = os::pathStatus(nativeFolder);
  // A missing path, or a path that is not a folder, gives kNoRoot before the mount table is read.
  if (!st || !st->folder) return kNoRoot;
  const std::optional<Mount> mount = mountOf(nativeFolder);
  if (!mount) return kUnknown;
  const std::string_view type = mount->type;
  // The groups are tried in order: remote, then optical, then memory. A listed type never reaches
  // the removable test, so a tmpfs is never reported removable.
  if (isAnyOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p",
                     "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2", "fuse.rclone"})) {
    return kRemote;
  }
  if (isAnyOf(type, {"iso9660", "udf"})) return kCdRom;
  if (isAnyOf(type, {"tmpfs", "ramfs"})) return kRamDisk;
  // Only unlisted types reach this test, which uses the device number from the folder's own
  // status.
  if (os::isRemovableDevice(st->device)) return kRemovable;
  return kFixed;
}

bool isMountPoint(const std::string& nativeFolder) {
  const std::string path = realFolder(nativeFolder);
  if (path == "/") return true;
  const std::optional<os::PathStatus> self = os::pathStatus(path);
  // The parent is read only when the folder itself exists; appending "/.." names the parent.
  const std::optional<os::PathStatus> parent = self ? os::pathStatus(path + "/..") : std::nullopt;
  if (!self || !parent) return false;
  // A different device means another file system starts here. An inode equal to the parent's is
  // also treated as a root.
  if (self->device != parent->device || self->inode == parent->inode) return true;
  // A bind mount from the same device shows only in the mount table.
  const std::optional<Mount> mount = mountOf(path);
  // The resolved path must equal a mount point exactly, not merely lie under one.
  return mount && mount->point == path;
}

}  // namespace vix::driveinfo
