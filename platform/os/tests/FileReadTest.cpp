#include "platform/os/FileRead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "testing/TestFiles.h"

using vix::os::WholeFile;

namespace {

class FileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(at("five"), std::ios::binary) << "12345";
    std::ofstream(at("empty"), std::ios::binary);
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("five", at("link").c_str()), 0);
  }
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  vix::testing::ScratchFolder scratch_{"fileread"};
};

}  // namespace

// Only a regular file within the bound is read; a FIFO is refused at once, nobody writing to it.
TEST_F(FileRead, RegularFilesWithinTheBoundAreReadWhole) {
  struct Case {
    const char* name;
    uint64_t limit;
    WholeFile::Outcome outcome;
    int error;
    const char* bytes;
  };
  const Case cases[] = {
      {"five", 5, WholeFile::Outcome::read, 0, "12345"},
      {"five", 100, WholeFile::Outcome::read, 0, "12345"},
      {"link", 5, WholeFile::Outcome::read, 0, "12345"},
      {"empty", 0, WholeFile::Outcome::read, 0, ""},
      {"five", 4, WholeFile::Outcome::tooLarge, 0, ""},
      {"missing", 5, WholeFile::Outcome::openFailed, ENOENT, ""},
      {"folder", 5, WholeFile::Outcome::notRegular, 0, ""},
      {"fifo", 5, WholeFile::Outcome::notRegular, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
    const WholeFile file = vix::os::readRegularFile(at(c.name), c.limit);
    EXPECT_EQ(file.outcome, c.outcome);
    EXPECT_EQ(file.error, c.error);
    EXPECT_EQ(file.bytes, c.bytes);
  }
}

// A file larger than its size hinted at first is read on to its end (the kernel's files of
// /proc report size 0).
TEST_F(FileRead, ReadsPastTheSizeItWasGiven) {
  const WholeFile file = vix::os::readRegularFile("/proc/self/status", 1 << 20);
  ASSERT_EQ(file.outcome, WholeFile::Outcome::read);
  EXPECT_NE(file.bytes.find("Name:"), std::string::npos);
  EXPECT_EQ(file.bytes.back(), '\n');
  // Past the bound it stops one byte beyond it, which tells the caller.
  EXPECT_EQ(vix::os::readRegularFile("/proc/self/status", 8).bytes.size(), 9u);
}

TEST_F(FileRead, StampOfRegularFilesOnly) {
  const timespec times[2] = {{1000, 123456789}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("five").c_str(), times, 0), 0);
  for (const char* name : {"five", "link"}) {
    SCOPED_TRACE(name);
    const auto stamp = vix::os::regularFileStamp(at(name));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5);
    EXPECT_EQ(stamp->modifiedNs, 1700000000LL * 1000000000 + 987654321);
  }
  for (const char* name : {"folder", "fifo", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(vix::os::regularFileStamp(at(name)));
  }
}
