/*
 * Tests the steps of copying a file. The source is opened through a link, reporting size, mode and
 * times. Bytes move by copy_file_range or by plain reads and writes, and failures come back
 * through errno. Modes are read and set, and an extended attribute is set on the open file. Errors
 * raised as VixError carry a number and a description that ends with the name the caller gave,
 * which may differ from the path opened.
 */
#include "platform/os/CopyFile.h"
#include "platform/os/FileTools.h"
#include "platform/os/PathChange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <utility>

#include "platform/runtime/Error.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::readFile;

namespace {

class CopyFile : public ::testing::Test {
 protected:
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  vix::testing::ScratchFolder scratch_{"copyfile"};
};

// The number and description of the error a call raises.
std::pair<int, std::string> raised(const std::function<void()>& pCall) {
  try {
    pCall();
  } catch (const VixError& error) {
    return {error.number(), error.description()};
  }
  // A call that raises nothing gives number 0 and an empty description, so a test that expects an
  // error fails on the number; exceptions of any other type pass on to the test.
  return {0, {}};
}

}  // namespace

TEST_F(CopyFile, SourceComesWithSizeModeAndBothTimes) {
  const std::string file = at("source.dll");
  std::ofstream(file) << "0123456789";
  // 04751 carries the set-user-id bit, so the mode check shows the source keeps bits beyond the
  // permission ones.
  ASSERT_EQ(::chmod(file.c_str(), 04751), 0);
  // utimensat takes the access time first and the modification time second.
  const struct timespec times[2] = {{1000000000, 7}, {1200000000, 9}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // The source is opened through this relative link, so every value checked must be that of the
  // file it points to.
  ASSERT_EQ(::symlink("source.dll", at("link").c_str()), 0);

  // The second argument is only the name shown in errors, so a Windows-style name does no harm
  // here.
  const os::CopySource source = os::openCopySource(at("link"), "C:\\source.dll");
  ASSERT_TRUE(source.fd);
  EXPECT_EQ(source.size, 10);
  EXPECT_EQ(source.mode, 04751u);
  EXPECT_EQ(source.accessed.tv_sec, 1000000000);
  EXPECT_EQ(source.modified.tv_sec, 1200000000);
  EXPECT_EQ(source.modified.tv_nsec, 9);
  char bytes[4];
  // The descriptor starts at offset 0, so the first read gives the first four bytes.
  EXPECT_EQ(os::readSome(source.fd.get(), bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes, 4), "0123");
}

TEST_F(CopyFile, SourceThatIsMissingOrNoPlainFileRaisesNamingTheGivenText) {
  ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
  const struct {
    std::string path;
    int number;
  } cases[] = {
      {at("missing"), err::kFileNotFound},
      {at("missing/deeper"), err::kFileNotFound},
      {at("folder"), err::kPathFileAccess},
  };
  // A missing parent folder raises the same number as a missing file, while an existing folder
  // raises a different one.
  for (const auto& c : cases) {
    const auto [number, description] = raised([&] { os::openCopySource(c.path, "D:\\named.txt"); });
    EXPECT_EQ(number, c.number) << c.path;
    // The description is the standard text of the number, then ": " and the given name, never the
    // real path.
    EXPECT_EQ(description, standardDescription(c.number) + ": D:\\named.txt") << c.path;
  }
}

TEST_F(CopyFile, StepsMoveBytesAndReportFailuresThroughErrno) {
  std::ofstream(at("in")) << "abcdefgh";
  const os::CopySource source = os::openCopySource(at("in"), at("in"));
  const os::UniqueFd out(::open(at("out").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(out);
  // copy_file_range may be refused by a file system; the steps then report it through errno.
  const ssize_t moved = os::copyRange(source.fd.get(), out.get(), 3);
  // On refusal the same three bytes are moved by hand, so both descriptors end at offset 3
  // whichever way was taken.
  if (moved < 0) {
    EXPECT_NE(errno, 0);
    char three[3];
    ASSERT_EQ(os::readSome(source.fd.get(), three, 3), 3);
    ASSERT_EQ(os::writeSome(out.get(), three, 3), 3);
  } else {
    EXPECT_EQ(moved, 3);
  }
  char rest[16];
  const ssize_t got = os::readSome(source.fd.get(), rest, sizeof rest);
  // Of the 8 bytes, 3 are gone, so 5 remain however large the buffer.
  ASSERT_EQ(got, 5);
  EXPECT_EQ(os::writeSome(out.get(), rest, static_cast<size_t>(got)), 5);
  // A read at the end gives 0, not -1.
  EXPECT_EQ(os::readSome(source.fd.get(), rest, sizeof rest), 0);
  EXPECT_EQ(os::openFileSize(out.get(), "out"), 8);
  EXPECT_EQ(readFile(at("out")), "abcdefgh");

  errno = 0;
  EXPECT_EQ(os::writeSome(source.fd.get(), "x", 1), -1);  // opened for reading only
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(os::readSome(-1, rest, 1), -1);
  // Unlike the read and write steps, openFileSize raises, naming the text it was given.
  EXPECT_EQ(raised([] { os::openFileSize(-1, "E:\\gone"); }).second,
            standardDescription(err::kPathFileAccess) + ": E:\\gone");

  EXPECT_TRUE(os::removeFile(at("out")));
  // The second removal finds nothing and leaves ENOENT in errno.
  EXPECT_FALSE(os::removeFile(at("out")));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(CopyFile, ModeOfPlainFilesOnlyAndSetThroughLinks) {
  std::ofstream(at("tool")) << "x";
  ASSERT_EQ(::chmod(at("tool").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("tool", at("toolLink").c_str()), 0);
  ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
  EXPECT_EQ(os::plainFileMode(at("tool")), 0640u);
  // plainFileMode follows links, and gives nothing for a folder or a missing path.
  EXPECT_EQ(os::plainFileMode(at("toolLink")), 0640u);
  EXPECT_FALSE(os::plainFileMode(at("folder")));
  EXPECT_FALSE(os::plainFileMode(at("missing")));

  // setMode through the link changes the target's mode.
  EXPECT_TRUE(os::setMode(at("toolLink"), 0755));
  EXPECT_EQ(os::plainFileMode(at("tool")), 0755u);
  EXPECT_FALSE(os::setMode(at("missing"), 0755));
}

TEST_F(CopyFile, ExtendedAttributeIsSetOnTheOpenFileWhereTheFileSystemTakesIt) {
  std::ofstream(at("file")) << "x";
  const os::UniqueFd fd(::open(at("file").c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  // A bad descriptor fails whatever the file system.
  EXPECT_FALSE(os::setExtendedAttribute(-1, "user.vix.test", "1"));
  if (!os::setExtendedAttribute(fd.get(), "user.vix.test", "1234567890"))
    GTEST_SKIP() << "this file system takes no user attributes";
  char value[32];
  const ssize_t n = ::getxattr(at("file").c_str(), "user.vix.test", value, sizeof value);
  // getxattr gives the value's length with no terminator, so the string is built from exactly 10
  // bytes.
  ASSERT_EQ(n, 10);
  EXPECT_EQ(std::string(value, 10), "1234567890");
}
