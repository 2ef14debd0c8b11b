#include "files/DriveInfo.h"

#include <limits.h>
#include <mntent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string_view>

namespace vix::driveinfo {

namespace {

bool isPrefixFolder(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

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

// The kernel's view of the block device that holds `st`: removable, or attached through USB.
bool removableDevice(const struct stat& st) {
  const std::string dev =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  char buf[PATH_MAX];
  if (!realpath(dev.c_str(), buf)) return false;
  std::string device = buf;
  if (device.find("/usb") != std::string::npos) return true;
  struct stat partition;
  if (stat((device + "/partition").c_str(), &partition) == 0) device = device.substr(0, device.rfind('/'));
  std::ifstream in(device + "/removable");
  int flag = 0;
  return in >> flag && flag == 1;
}

}  // namespace

std::optional<uint64_t> freeBytes(const std::string& nativeFolder) {
  struct statvfs vfs;
  if (statvfs(nativeFolder.c_str(), &vfs) != 0) return std::nullopt;
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

std::optional<Mount> mountOf(const std::string& nativePath) {
  const std::string path = realFolder(nativePath);
  std::unique_ptr<FILE, int (*)(FILE*)> table(setmntent("/proc/self/mounts", "r"), endmntent);
  if (!table) return std::nullopt;
  std::optional<Mount> best;
  std::array<char, 4096> buf;
  struct mntent entry;
  while (getmntent_r(table.get(), &entry, buf.data(), static_cast<int>(buf.size()))) {
    const std::string point = entry.mnt_dir;
    // A later mount on the same point hides the earlier one, so ties go to the later entry.
    if (isPrefixFolder(point, path) && (!best || point.size() >= best->point.size())) {
      best = Mount{point, entry.mnt_type};
    }
  }
  return best;
}

int32_t driveType(const std::string& nativeFolder) {
  struct stat st;
  if (stat(nativeFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kNoRoot;
  const std::optional<Mount> mount = mountOf(nativeFolder);
  if (!mount) return kUnknown;
  const std::string_view type = mount->type;
  if (isAnyOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p",
                     "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2", "fuse.rclone"})) {
    return kRemote;
  }
  if (isAnyOf(type, {"iso9660", "udf"})) return kCdRom;
  if (isAnyOf(type, {"tmpfs", "ramfs"})) return kRamDisk;
  if (removableDevice(st)) return kRemovable;
  return kFixed;
}

bool isMountPoint(const std::string& nativeFolder) {
  const std::string path = realFolder(nativeFolder);
  if (path == "/") return true;
  struct stat self, parent;
  if (stat(path.c_str(), &self) != 0 || stat((path + "/..").c_str(), &parent) != 0) return false;
  if (self.st_dev != parent.st_dev || self.st_ino == parent.st_ino) return true;
  // A bind mount from the same device shows only in the mount table.
  const std::optional<Mount> mount = mountOf(path);
  return mount && mount->point == path;
}

}  // namespace vix::driveinfo
