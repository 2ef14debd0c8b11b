/*
 * Tests folder creation and mode changes. makeFolder returns 0 or the system's error number, and
 * setMode accepts either a path or an open descriptor.
 */
#include "platform/os/PathChange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/os/SafeFile.h"
#include "testing/TestFiles.h"

namespace {

// Permission bits including setuid, setgid and sticky; a path that cannot be stat'ed gives 0.
mode_t modeOf(const std::string& pPath) {
  struct stat st {};
  return ::stat(pPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(PathChange, OneFolderIsMadeOrItsErrorTold) {
  vix::testing::ScratchFolder scratch("pathchange");
  // With umask 022 the requested mode is masked: 0777 becomes 0755, while 0700 has no group or
  // other bits to lose and stays 0700.
  const mode_t oldMask = ::umask(022);
  EXPECT_EQ(vix::os::makeFolder(scratch.at("new"), 0777), 0);
  EXPECT_EQ(modeOf(scratch.at("new")), 0755u);
  EXPECT_EQ(vix::os::makeFolder(scratch.at("private"), 0700), 0);
  EXPECT_EQ(modeOf(scratch.at("private")), 0700u);
  ::umask(oldMask);
  // Something of that name, a missing parent: nothing is made and the system's reason comes back.
  std::ofstream(scratch.at("file")) << "x";
  EXPECT_EQ(vix::os::makeFolder(scratch.at("new"), 0777), EEXIST);
  // An existing regular file blocks the name just as an existing folder does.
  EXPECT_EQ(vix::os::makeFolder(scratch.at("file"), 0777), EEXIST);
  EXPECT_EQ(vix::os::makeFolder(scratch.at("missing/deeper"), 0777), ENOENT);
  // A regular file used as a parent component gives ENOTDIR, not ENOENT.
  EXPECT_EQ(vix::os::makeFolder(scratch.at("file/below"), 0777), ENOTDIR);
}

TEST(PathChange, ModeIsSetByNameOrDescriptor) {
  vix::testing::ScratchFolder scratch("pathchange");
  const std::string file = scratch.at("file");
  std::ofstream(file) << "x";
  EXPECT_TRUE(vix::os::setMode(file, 0751));
  EXPECT_EQ(modeOf(file), 0751u);
  // The file is opened read-only, yet its mode can still be changed through the descriptor.
  vix::os::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  EXPECT_TRUE(vix::os::setMode(fd.get(), 0600));
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_FALSE(vix::os::setMode(scratch.at("missing"), 0600));
  EXPECT_FALSE(vix::os::setMode(-1, 0600));
}
