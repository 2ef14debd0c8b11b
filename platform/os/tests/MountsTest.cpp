/*
 * Checks the mount table, free-space and removable-device queries against the running system
 * rather than fixtures. The table must hold the root and a type for every entry, and free space is
 * answered only for existing folders.
 */
#include "platform/os/Mounts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os/FileAttributes.h"
#include "testing/TestFiles.h"

using namespace vix;

TEST(Mounts, TheTableHoldsTheRootWithTypes) {
  const std::vector<os::MountEntry> table = os::mountTable();
  ASSERT_FALSE(table.empty());
  EXPECT_TRUE(
      std::any_of(table.begin(), table.end(), [](const os::MountEntry& e) { return e.point == "/"; }));
  for (const os::MountEntry& entry : table) {
    SCOPED_TRACE(entry.point);
    EXPECT_EQ(entry.point.front(), '/');
    EXPECT_FALSE(entry.type.empty());
  }
}

TEST(Mounts, FreeBytesOfExistingFoldersOnly) {
  const vix::testing::ScratchFolder scratch("osmounts");
  EXPECT_TRUE(os::freeBytes(scratch.path()));
  EXPECT_FALSE(os::freeBytes(scratch.at("missing")));
}

TEST(Mounts, DevicesWithoutABlockDeviceAreNotRemovable) {
  // /proc is a file system of the kernel's own, with no block device behind it.
  const std::optional<os::PathStatus> proc = os::pathStatus("/proc");
  ASSERT_TRUE(proc);
  EXPECT_FALSE(os::isRemovableDevice(proc->device));
  // A device number with all 64 bits set is also reported as not removable.
  EXPECT_FALSE(os::isRemovableDevice(~uint64_t(0)));
}
