/*
 * Tests what a process does to itself: its id checked against getpid, changing the working folder,
 * and copying its memory map to a file.
 */
#include "platform/os/OwnProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::readFile;
namespace fs = std::filesystem;

TEST(OwnProcess, IdAndWorkingFolderAreThoseOfThisProcess) {
  EXPECT_EQ(os::processId(), static_cast<int>(::getpid()));

  vix::testing::ScratchFolder scratch("ownprocess");
  const fs::path before = fs::current_path();
  EXPECT_TRUE(os::changeWorkingFolder(scratch.path()));
  EXPECT_EQ(fs::current_path(), fs::path(scratch.path()));
  EXPECT_FALSE(os::changeWorkingFolder(scratch.at("missing")));
  // A failed change leaves the working folder where the successful one put it.
  EXPECT_EQ(fs::current_path(), fs::path(scratch.path()));
  // Restoring the original folder keeps later tests in the same process unaffected.
  ASSERT_TRUE(os::changeWorkingFolder(before.string()));
}

TEST(OwnProcess, MemoryMapIsWrittenToAPrivateFileOrLeftOut) {
  vix::testing::ScratchFolder scratch("ownprocess");
  const std::string target = scratch.at("map");
  // The stale content is longer than the map, so any leftover x would show that the copy overwrote
  // the file without truncating it.
  std::ofstream(target) << std::string(100000, 'x');  // an older, longer map
  os::copyMemoryMap(target);
  const std::string map = readFile(target);
  EXPECT_NE(map.find("[stack]"), std::string::npos);
  EXPECT_EQ(map.find("xxxx"), std::string::npos);

  const std::string fresh = scratch.at("fresh");
  os::copyMemoryMap(fresh);
  struct stat st;
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  // A file created by the copy gets owner-only read and write permission.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  os::copyMemoryMap(scratch.at("missing/map"));  // no folder: nothing, and no failure
  EXPECT_FALSE(fs::exists(scratch.at("missing")));
}
