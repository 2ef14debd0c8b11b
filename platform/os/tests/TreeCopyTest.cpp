#include "platform/os/TreeCopy.h"

#include "platform/os/FileTools.h"
#include "platform/os/PathChange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/TestFiles.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {

class TreeCopy : public ::testing::Test {
 protected:
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  void dated(const std::string& pName, time_t pSeconds) {
    std::ofstream(at(pName)) << pName;
    const struct timespec times[2] = {{pSeconds, 0}, {pSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at(pName).c_str(), times, 0), 0);
  }
  vix::testing::ScratchFolder scratch_{"treecopy"};
};

}  // namespace

TEST_F(TreeCopy, FolderTimesOfFilesAtEveryLevelAndNoneOfFoldersOrMissingNames) {
  fs::create_directories(at("base/sub/deeper"));
  dated("base/top.txt", 1000000000);
  dated("base/sub/mid.txt", 1100000000);
  dated("base/sub/deeper/low.txt", 1200000000);
  dated("outside.txt", 1300000000);
  ASSERT_EQ(::symlink("mid.txt", at("base/sub/link").c_str()), 0);
  ASSERT_EQ(::symlink("../../outside.txt", at("base/sub/out").c_str()), 0);
  ASSERT_EQ(::symlink("sub", at("base/alias").c_str()), 0);

  const os::FolderTree tree(at("base"));
  os::FolderTimes times(&tree, "", true);
  EXPECT_EQ(times.modified("top.txt"), 1000000000);
  EXPECT_EQ(times.modified("sub/mid.txt"), 1100000000);
  EXPECT_EQ(times.modified("sub/link"), 1100000000);  // through the link, which stays inside
  EXPECT_EQ(times.modified("alias/mid.txt"), 1100000000);
  EXPECT_FALSE(times.modified("sub/out"));  // leads out of the tree
  EXPECT_EQ(times.modified("sub/deeper/low.txt"), 1200000000);
  EXPECT_EQ(times.modified("top.txt"), 1000000000);  // back to a folder asked for before
  EXPECT_FALSE(times.modified("sub"));
  EXPECT_FALSE(times.modified("sub/missing.txt"));
  EXPECT_FALSE(times.modified("nowhere/x.txt"));

  // Where links are never followed, a link is neither file nor folder.
  os::FolderTimes plain(&tree, "sub", false);
  EXPECT_EQ(plain.modified("mid.txt"), 1100000000);
  EXPECT_FALSE(plain.modified("link"));
  os::FolderTimes viaAlias(&tree, "alias", false);
  EXPECT_FALSE(viaAlias.modified("mid.txt"));

  os::FolderTimes none(nullptr, "", true);
  EXPECT_FALSE(none.modified("top.txt"));
}

TEST_F(TreeCopy, RealPathResolvesLinksAndKeepsTheMissingRestAsWritten) {
  fs::create_directories(at("real/inner"));
  ASSERT_EQ(::symlink("real", at("alias").c_str()), 0);

  const os::RealPath found = os::realPathOf(at("alias/inner"));
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.path, at("real/inner"));
  struct stat st;
  ASSERT_EQ(::stat(at("real/inner").c_str(), &st), 0);
  ASSERT_FALSE(found.chain.empty());
  EXPECT_EQ(found.chain.front(), std::make_pair(st.st_dev, st.st_ino));
  ASSERT_EQ(::stat("/", &st), 0);
  EXPECT_EQ(found.chain.back(), std::make_pair(st.st_dev, st.st_ino));

  const os::RealPath missing = os::realPathOf(at("alias/new/Level"));
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.path, at("real/new/Level"));
  ASSERT_EQ(::stat(at("real").c_str(), &st), 0);
  ASSERT_FALSE(missing.chain.empty());
  EXPECT_EQ(missing.chain.front(), std::make_pair(st.st_dev, st.st_ino));
}

TEST_F(TreeCopy, OnlyAnUnlockedPlainFileIsRemovedAndLinksAreNotFollowed) {
  std::ofstream(at("leftover")) << "x";
  EXPECT_TRUE(os::removeUnlockedFile(at("leftover")));
  EXPECT_FALSE(fs::exists(at("leftover")));

  std::ofstream(at("busy")) << "x";
  const int holder = ::open(at("busy").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_FALSE(os::removeUnlockedFile(at("busy")));
  EXPECT_TRUE(fs::exists(at("busy")));
  ::close(holder);
  EXPECT_TRUE(os::removeUnlockedFile(at("busy")));

  std::ofstream(at("victim")) << "x";
  ASSERT_EQ(::symlink("victim", at("link").c_str()), 0);
  EXPECT_FALSE(os::removeUnlockedFile(at("link")));
  EXPECT_TRUE(fs::exists(at("victim")));
  EXPECT_TRUE(fs::is_symlink(at("link")));

  ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
  EXPECT_FALSE(os::removeUnlockedFile(at("folder")));
  EXPECT_FALSE(os::removeUnlockedFile(at("missing")));
}

TEST_F(TreeCopy, FolderIsMadeOnceAndRemovedOnlyWhenEmpty) {
  EXPECT_EQ(os::makeFolder(at("made"), 0777), 0);
  EXPECT_TRUE(fs::is_directory(at("made")));
  EXPECT_NE(os::makeFolder(at("made"), 0777), 0);
  EXPECT_NE(os::makeFolder(at("missing/level"), 0777), 0);

  std::ofstream(at("made/file")) << "x";
  EXPECT_FALSE(os::removeFolder(at("made")));
  fs::remove(at("made/file"));
  EXPECT_TRUE(os::removeFolder(at("made")));
  EXPECT_FALSE(fs::exists(at("made")));
}
