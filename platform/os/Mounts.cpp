/*
 * Reads system state from Linux kernel interfaces: the mount list from /proc/self/mounts, free
 * space from statvfs and a device's removability from sysfs under /sys/dev/block.
 */
#include "platform/os/Mounts.h"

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

namespace vix::os {

std::vector<MountEntry> mountTable() {
  std::vector<MountEntry> entries;
  std::unique_ptr<FILE, int (*)(FILE*)> table(setmntent("/proc/self/mounts", "r"), endmntent);
  if (!table) return entries;
  std::array<char, 4096> buf;
  struct mntent entry;
  // getmntent_r points entry's fields into buf, so each field is copied into strings before the
  // next call reuses buf.
  while (getmntent_r(table.get(), &entry, buf.data(), static_cast<int>(buf.size()))) {
    entries.push_back(MountEntry{entry.mnt_dir, entry.mnt_type});
  }
  return entries;
}

std::optional<uint64_t> freeBytes(const std::string& pNative) {
  struct statvfs vfs;
  if (statvfs(pNative.c_str(), &vfs) != 0) return std::nullopt;
  // f_bavail excludes blocks reserved for privileged users and counts in units of f_frsize; 1000
  // blocks of 4096 bytes give 4096000.
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

bool isRemovableDevice(uint64_t pDevice) {
  const dev_t number = static_cast<dev_t>(pDevice);
  // sysfs names a block device by "major:minor", so device 8:1 becomes /sys/dev/block/8:1, a link
  // into the device tree.
  const std::string dev =
      "/sys/dev/block/" + std::to_string(major(number)) + ":" + std::to_string(minor(number));
  char buf[PATH_MAX];
  if (!realpath(dev.c_str(), buf)) return false;
  std::string device = buf;
  // A resolved path that passes through a USB node counts as removable at once.
  if (device.find("/usb") != std::string::npos) return true;
  // A partition's flag is its disk's.
  struct stat partition;
  // A partition has a "partition" entry; its parent folder is the whole disk, which carries the
  // removable flag.
  if (stat((device + "/partition").c_str(), &partition) == 0) device = device.substr(0, device.rfind('/'));
  std::ifstream in(device + "/removable");
  int flag = 0;
  // A missing or unreadable flag reads as not removable.
  return in >> flag && flag == 1;
}

}  // namespace vix::os
