#include "platform/winpath/SafeFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/runtime/Error.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::winpath;
using vix::testing::errorNumberOf;
using vix::testing::readFile;
namespace fs = std::filesystem;

namespace {

class SafeFile : public ::testing::Test {
 protected:
  size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  vix::testing::ScratchFolder scratch_{"safefile"};
  const std::string dir_ = scratch_.path();
};

}  // namespace

TEST_F(SafeFile, ExclusiveCreationNeverReusesOrFollows) {
  const std::string path = dir_ + "/pru_inet_1.tmp";
  UniqueFd fd = createExclusive(path);
  ASSERT_TRUE(fd);
  writeAll(fd.get(), std::string("a\0\r\nb", 5), path);
  fd.reset();
  EXPECT_EQ(readFile(path), std::string("a\0\r\nb", 5));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(createExclusive(path));  // the name is taken: the caller picks another

  // A planted link, even a dangling one, counts as a taken name and is never followed.
  fs::create_symlink(dir_ + "/victim", dir_ + "/planted");
  EXPECT_FALSE(createExclusive(dir_ + "/planted"));
  EXPECT_FALSE(fs::exists(dir_ + "/victim"));
  EXPECT_EQ(errorNumberOf([&] { createExclusive(dir_ + "/missing/x"); }), err::kPathNotFound);
}

TEST_F(SafeFile, ReplacingKeepsTheOldFileUntilCommit) {
  const std::string target = dir_ + "/list.txt";
  std::ofstream(target) << "old";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  {
    ReplacingFile file(target);
    file.write("half");
    EXPECT_EQ(readFile(target), "old");
  }  // abandoned: as if the program failed half way
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(entries(), 1u);

  replaceFile(target, "new\r\n");
  EXPECT_EQ(readFile(target), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 1u);

  replaceFile(dir_ + "/fresh.bin", "");
  EXPECT_TRUE(fs::exists(dir_ + "/fresh.bin"));
  EXPECT_EQ(errorNumberOf([&] { replaceFile(dir_ + "/missing/x", "y"); }), err::kPathNotFound);
  EXPECT_EQ(errorNumberOf([&] { replaceFile(dir_ + "/", "y"); }), 75);
}

TEST_F(SafeFile, LargeFileWrittenInPiecesArrivesWholeOrNotAtAll) {
  // Larger than the steps in which the disk is given the file while it is written, and in
  // pieces of the size a download hands over, with a short one among them.
  std::string bytes(9 * 1024 * 1024 + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string target = dir_ + "/Notizen.exe";
  std::ofstream(target) << "old";
  for (bool commit : {false, true}) {
    EXPECT_EQ(readFile(target), "old");  // the abandoned first round left it alone
    ReplacingFile file(target);
    std::string_view rest(bytes);
    for (size_t piece = 16384; !rest.empty(); piece = piece == 16384 ? 1000 : 16384) {
      const size_t n = std::min(piece, rest.size());
      file.write(rest.substr(0, n));
      rest.remove_prefix(n);
    }
    if (commit) file.commit();
  }
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_EQ(entries(), 1u);
}
