/*
 * Tests making and removing folders and files and checking access rights. makeFolder returns 0 or
 * the errno it also leaves set; the removals answer true or false with errno set; mayAccess checks
 * the rights asked for against the mode, where 0 asks only whether the path exists.
 */
#include "platform/os/FileTools.h"
#include "platform/os/PathChange.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/os/FileStatus.h"
#include "platform/os/User.h"
#include "testing/TestFiles.h"

using namespace vix;

namespace {

class FileTools : public ::testing::Test {
 protected:
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  vix::testing::ScratchFolder scratch_{"osfiletools"};
};

}  // namespace

TEST_F(FileTools, FoldersAreMadeOnceAndRemovedOnlyWhenEmpty) {
  EXPECT_EQ(os::makeFolder(at("folder"), 0777), 0);
  EXPECT_TRUE(os::isFolder(at("folder")));
  errno = 0;
  // Making a folder twice gives EEXIST.
  EXPECT_EQ(os::makeFolder(at("folder"), 0777), EEXIST);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(os::makeFolder(at("missing/folder"), 0777), ENOENT);
  EXPECT_EQ(errno, ENOENT);

  std::ofstream(at("folder/file")) << "x";
  // A folder with a file in it is not removed, and a file is not removed as a folder.
  EXPECT_FALSE(os::removeFolder(at("folder")));
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_FALSE(os::removeFolder(at("folder/file")));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(os::removeFile(at("folder")));  // a folder is no file
  EXPECT_TRUE(os::removeFile(at("folder/file")));
  EXPECT_FALSE(os::removeFile(at("folder/file")));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(os::removeFolder(at("folder")));
  EXPECT_FALSE(os::exists(at("folder")));
}

TEST_F(FileTools, RemovingALinkLeavesItsTarget) {
  std::ofstream(at("target")) << "x";
  ASSERT_EQ(::symlink("target", at("link").c_str()), 0);
  // Removing the link takes away the link and leaves its target.
  EXPECT_TRUE(os::removeFile(at("link")));
  EXPECT_FALSE(os::exists(at("link")));
  EXPECT_TRUE(os::isFile(at("target")));
}

TEST_F(FileTools, AccessRightsAreThoseOfTheMode) {
  std::ofstream(at("file")) << "x";
  ASSERT_EQ(::chmod(at("file").c_str(), 0500), 0);
  EXPECT_TRUE(os::mayAccess(at("file"), 0));  // it exists
  // Mode 0500 allows reading and running.
  EXPECT_TRUE(os::mayAccess(at("file"), os::kMayRead | os::kMayEnter));
  errno = 0;
  EXPECT_FALSE(os::mayAccess(at("missing"), 0));
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(::chmod(at("file").c_str(), 0600), 0);
  // Nobody may run a file without any execute bit, the superuser included.
  EXPECT_FALSE(os::mayAccess(at("file"), os::kMayEnter));
  EXPECT_EQ(errno, EACCES);
  // The superuser may read and write whatever the mode, so only other users check that 0400
  // refuses writing.
  if (!os::isSuperUser()) {
    ASSERT_EQ(::chmod(at("file").c_str(), 0400), 0);
    EXPECT_FALSE(os::mayAccess(at("file"), os::kMayRead | os::kMayWrite));
    EXPECT_EQ(errno, EACCES);
  }
}
