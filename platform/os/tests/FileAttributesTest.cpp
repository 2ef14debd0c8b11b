/*
 * Tests the status and attributes of paths and open files. pathStatus follows links and, like
 * openFileStatus, reports kind, size, owner, device, inode and times; on failure it is empty with
 * errno set. setPermissions writes the mode bits, special bits included. Extended attributes are
 * set and read on an open descriptor, bounded by a length the caller gives.
 */
#include "platform/os/FileAttributes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/os/File.h"
#include "platform/os/User.h"
#include "testing/TestFiles.h"

using namespace vix;

namespace {

class FileAttributes : public ::testing::Test {
 protected:
  // Each test gets a five-byte file, a 0750 folder and a relative link to that folder.
  void SetUp() override {
    std::ofstream(at("file")) << "12345";
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0750), 0);
    ASSERT_EQ(::symlink("folder", at("folderLink").c_str()), 0);
  }
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  vix::testing::ScratchFolder scratch_{"osattributes"};
};

}  // namespace

TEST_F(FileAttributes, StatusOfPathsThroughLinksAndOfOpenFiles) {
  const std::optional<os::PathStatus> file = os::pathStatus(at("file"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->regular);
  EXPECT_FALSE(file->folder);
  EXPECT_EQ(file->size, 5);
  EXPECT_EQ(file->owner, os::userId());

  const std::optional<os::PathStatus> link = os::pathStatus(at("folderLink"));
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->folder);
  EXPECT_FALSE(link->regular);
  // The link answers with the inode of its target folder.
  EXPECT_EQ(link->inode, os::pathStatus(at("folder"))->inode);

  const os::UniqueFd fd = os::openFile(at("file"), os::FileAccess::read);
  ASSERT_TRUE(fd);
  const std::optional<os::PathStatus> open = os::openFileStatus(fd.get());
  ASSERT_TRUE(open);
  // The open file's status names the same device and inode as the path's.
  EXPECT_EQ(open->device, file->device);
  EXPECT_EQ(open->inode, file->inode);
  EXPECT_EQ(open->modifiedSeconds, file->modifiedSeconds);

  errno = 0;
  EXPECT_FALSE(os::pathStatus(at("missing")));
  EXPECT_EQ(errno, ENOENT);
  // ENOTDIR because a plain file stands where a folder level is needed.
  EXPECT_FALSE(os::pathStatus(at("file/below")));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(os::openFileStatus(-1));
  EXPECT_EQ(errno, EBADF);
}

TEST_F(FileAttributes, PermissionsAreTheModeBitsWithoutTheKind) {
  // The umask may narrow the folder made at 0750, so the write bits of group and others are left
  // out on both sides.
  EXPECT_EQ(os::pathStatus(at("folder"))->permissions & ~0022u, 0750u & ~0022u);
  // The set also holds the sticky and set-user-id bits, showing that permissions keep the special
  // bits and drop only the kind.
  for (const uint32_t bits : {0444u, 0600u, 0751u, 01777u, 04755u}) {
    SCOPED_TRACE(bits);
    ASSERT_TRUE(os::setPermissions(at("file"), bits));
    EXPECT_EQ(os::pathStatus(at("file"))->permissions, bits);
  }
  ASSERT_TRUE(os::setPermissions(at("folder"), 01777));
  EXPECT_TRUE(os::pathStatus(at("folder"))->permissions & os::kSticky);
  errno = 0;
  EXPECT_FALSE(os::setPermissions(at("missing"), 0600));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileAttributes, ExtendedAttributesOfOpenFiles) {
  const os::UniqueFd fd = os::openFile(at("file"), os::FileAccess::readWrite);
  ASSERT_TRUE(fd);
  if (!os::setAttribute(fd.get(), "user.vix.test", "1234567890")) {
    GTEST_SKIP() << "the file system keeps no user attributes (errno " << errno << ")";
  }
  EXPECT_EQ(os::attributeOf(fd.get(), "user.vix.test", 32), "1234567890");
  // A bound equal to the value's length (10) is enough; one byte less gives nothing.
  EXPECT_EQ(os::attributeOf(fd.get(), "user.vix.test", 10), "1234567890");
  EXPECT_FALSE(os::attributeOf(fd.get(), "user.vix.test", 9));  // longer than asked for
  EXPECT_FALSE(os::attributeOf(fd.get(), "user.vix.other", 32));
  ASSERT_TRUE(os::setAttribute(fd.get(), "user.vix.test", "x"));  // replaced
  EXPECT_EQ(os::attributeOf(fd.get(), "user.vix.test", 32), "x");
  // Setting an empty value succeeds, but reading it back gives nothing.
  ASSERT_TRUE(os::setAttribute(fd.get(), "user.vix.test", ""));
  EXPECT_FALSE(os::attributeOf(fd.get(), "user.vix.test", 32));  // an empty value is none
  EXPECT_FALSE(os::setAttribute(-1, "user.vix.test", "x"));
  EXPECT_EQ(errno, EBADF);
}
