// The starter's file replacement: the copy stands whole beside the target from the moment it is
// made, takes the target's name only on commit, and leaves nothing when it is never committed
// or cannot be made.
#include "starter/check/FileReplacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/Error.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::errorNumberOf;
using vix::testing::readFile;
namespace fs = std::filesystem;

namespace {

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(at("new.dll")) << "new bytes";
    ASSERT_EQ(::chmod(at("new.dll").c_str(), 0751), 0);
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("new.dll").c_str(), times, 0), 0);
    std::ofstream(at("app.dll")) << "old";
  }
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  std::string beside(int pAttempt) const {
    return at("app.dll") + ".~" + std::to_string(::getpid()) + "-" + std::to_string(pAttempt);
  }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(scratch_.path()), {}));
  }
  vix::testing::ScratchFolder scratch_{"filereplacement"};
};

}  // namespace

TEST_F(FileReplacementTest, CopyStandsWholeBesideTheTargetUntilCommit) {
  {
    FileReplacement copy(at("new.dll"), at("app.dll"));
    struct stat st;
    ASSERT_EQ(::stat(beside(0).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(readFile(beside(0)), "new bytes");
    EXPECT_EQ(readFile(at("app.dll")), "old");

    // A second copy to the same target while the first stands takes the next name.
    FileReplacement second(at("new.dll"), at("app.dll"));
    EXPECT_TRUE(fs::exists(beside(1)));

    copy.commit();
    EXPECT_EQ(readFile(at("app.dll")), "new bytes");
    EXPECT_FALSE(fs::exists(beside(0)));
  }
  EXPECT_FALSE(fs::exists(beside(1)));  // never committed: gone with the object
  struct stat st;
  ASSERT_EQ(::stat(at("app.dll").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(entries(), 2u);
}

TEST_F(FileReplacementTest, NeverCommittedOrFailedLeavesNothingAndTheTargetAsItWas) {
  { FileReplacement copy(at("new.dll"), at("app.dll")); }
  EXPECT_EQ(readFile(at("app.dll")), "old");
  EXPECT_EQ(entries(), 2u);

  fs::create_directory(at("folder"));
  EXPECT_EQ(errorNumberOf([&] { FileReplacement copy(at("missing.dll"), at("app.dll")); }),
            err::kFileNotFound);
  EXPECT_EQ(errorNumberOf([&] { FileReplacement copy(at("folder"), at("app.dll")); }), err::kPathFileAccess);
  EXPECT_EQ(errorNumberOf([&] { FileReplacement copy(at("new.dll"), at("nowhere/app.dll")); }),
            err::kPathNotFound);
  EXPECT_EQ(readFile(at("app.dll")), "old");
  EXPECT_EQ(entries(), 3u);

  // A commit that cannot take the name raises; the copy still goes.
  fs::create_directories(at("busy.dll/inside"));
  {
    FileReplacement copy(at("new.dll"), at("busy.dll"));
    EXPECT_EQ(errorNumberOf([&] { copy.commit(); }), err::kPathFileAccess);
  }
  EXPECT_EQ(entries(), 4u);
}

TEST_F(FileReplacementTest, CopyAnswersWhetherTheTargetWasReplaced) {
  EXPECT_TRUE(FileReplacement::copy(at("new.dll"), at("app.dll")));
  EXPECT_EQ(readFile(at("app.dll")), "new bytes");
  EXPECT_FALSE(FileReplacement::copy(at("missing.dll"), at("app.dll")));
  EXPECT_FALSE(FileReplacement::copy(at("new.dll"), at("nowhere/app.dll")));
  EXPECT_EQ(readFile(at("app.dll")), "new bytes");
  EXPECT_EQ(entries(), 2u);
}
