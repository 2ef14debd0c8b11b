/*
 * Checks the drive helpers against the running system: which paths are mount points, which mount
 * holds a path and its type, the kind a drive letter reports when VIX_DRIVES maps it, and free
 * space. The fixture's root_ is a scratch folder, so it is never a mount point of its own.
 */
#include "files/DriveInfo.h"

#include <gtest/gtest.h>

#include "files/cls_FileTool.h"
#include "files/tests/FileToolFixture.h"

using namespace vix;
using filetools::ScopedEnv;
using filetools::ScratchTree;

namespace {
class DriveInfo : public ScratchTree {};
}  // namespace

TEST_F(DriveInfo, MountPointsAreWhereRemovingParentsStops) {
  EXPECT_TRUE(driveinfo::isMountPoint("/"));
  EXPECT_TRUE(driveinfo::isMountPoint("/proc"));
  EXPECT_FALSE(driveinfo::isMountPoint(root_));
  dir("sub");
  EXPECT_FALSE(driveinfo::isMountPoint(native("sub")));
}

TEST_F(DriveInfo, KindsFromTheMountTable) {
  EXPECT_EQ(driveinfo::driveType(native("missing")), driveinfo::kNoRoot);
  const auto proc = driveinfo::mountOf("/proc/self");
  ASSERT_TRUE(proc);
  EXPECT_EQ(proc->point, "/proc");
  EXPECT_EQ(proc->type, "proc");

  const auto shm = driveinfo::mountOf("/dev/shm");
  // The RAM-disk kind can only be shown where /dev/shm is tmpfs; anywhere else the test skips
  // instead of failing.
  if (!shm || shm->type != "tmpfs") GTEST_SKIP() << "no tmpfs at /dev/shm to stand for a RAM disk";
  ScopedEnv drives("VIX_DRIVES", std::string("R:=/dev/shm"));
  EXPECT_EQ(FILETOOL().DRIVETYPE(u"R:\\"), driveinfo::kRamDisk);
}

TEST_F(DriveInfo, FreeBytesOfAFolder) {
  EXPECT_GT(driveinfo::freeBytes(root_).value_or(0), 0u);
  EXPECT_FALSE(driveinfo::freeBytes(native("missing")));
}
