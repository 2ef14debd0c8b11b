/*
 * Tests that an instance lock, a lock file named after the program in a given folder, has one
 * holder at a time until it is released. Holders of different names do not conflict, and an empty
 * folder or a link in the lock file's place raises error 76.
 */
#include "platform/os/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/Error.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::errorNumberOf;

TEST(InstanceLock, OneHolderAtATimeUntilReleased) {
  vix::testing::ScratchFolder scratch("instancelock");
  os::InstanceLock first, second;
  EXPECT_TRUE(first.acquire(scratch.path(), "Program"));
  EXPECT_TRUE(first.held());
  // Acquiring a lock already held answers true again.
  EXPECT_TRUE(first.acquire(scratch.path(), "Program"));  // held already
  EXPECT_FALSE(second.acquire(scratch.path(), "Program"));
  EXPECT_FALSE(second.held());
  os::InstanceLock other;
  // A different name takes its own lock file, so it is not blocked.
  EXPECT_TRUE(other.acquire(scratch.path(), "OtherProgram"));
  first.release();
  EXPECT_FALSE(first.held());
  EXPECT_TRUE(second.acquire(scratch.path(), "Program"));
  struct stat st;
  // The lock file is the name with ".lock" in the folder, made with mode 0600.
  ASSERT_EQ(::stat(scratch.at("Program.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstanceLock, NoFolderOrALinkAsLockFileRaises76) {
  vix::testing::ScratchFolder scratch("instancelock");
  os::InstanceLock lock;
  EXPECT_EQ(errorNumberOf([&] { lock.acquire("", "Program"); }), 76);
  ASSERT_EQ(::symlink("elsewhere", scratch.at("Linked.lock").c_str()), 0);
  // A link in the lock file's place raises rather than being followed.
  EXPECT_EQ(errorNumberOf([&] { lock.acquire(scratch.path(), "Linked"); }), 76);
  EXPECT_FALSE(lock.held());
  // The link's target is not made.
  EXPECT_FALSE(::access(scratch.at("elsewhere").c_str(), F_OK) == 0);
}
