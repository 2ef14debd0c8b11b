/*
 * Tests that setTimes writes whole-second access and modification times to an open file and that
 * birthSeconds, where the file system keeps a birth time, still gives the moment the file was
 * made.
 */
#include "platform/os/FileTimes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fstream>

#include "platform/os/File.h"
#include "platform/os/FileAttributes.h"
#include "testing/TestFiles.h"

using namespace vix;

TEST(FileTimes, SetsWholeSecondsAndReadsTheBirthWhereItIsKept) {
  const vix::testing::ScratchFolder scratch("ostimes");
  const std::string path = scratch.at("file");
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  std::ofstream(path) << "x";
  const os::UniqueFd fd = os::openFile(path, os::FileAccess::read);
  ASSERT_TRUE(fd);

  // The access time comes before the modification time, as read back below.
  ASSERT_TRUE(os::setTimes(fd.get(), 1000000000, 1200000000));
  const std::optional<os::PathStatus> st = os::pathStatus(path);
  ASSERT_TRUE(st);
  EXPECT_EQ(st->accessSeconds, 1000000000);
  EXPECT_EQ(st->modifiedSeconds, 1200000000);

  // The birth stays when the other times are set back.
  if (const std::optional<int64_t> birth = os::birthSeconds(fd.get())) {
    // The birth must fall within a second of the span in which the file was made; where none is
    // kept, the check is passed over.
    EXPECT_GE(*birth, before - 1);
    EXPECT_LE(*birth, static_cast<int64_t>(std::time(nullptr)) + 1);
  }

  errno = 0;
  EXPECT_FALSE(os::setTimes(-1, 0, 0));
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(os::birthSeconds(-1));
}
