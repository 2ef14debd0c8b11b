// The starter's file replacement: the copy stands whole beside the target from the moment it is
// made, takes the target's name only on commit, and leaves nothing when it is never committed
// or cannot be made.
#include "starter/check/FileReplacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/TemporaryBeside.h"
#include "platform/runtime/Error.h"
#include "testing/MidFileKill.h"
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
  // The suite's temporaries in the folder, by path, in the order of their names.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(scratch_.path())) {
      if (os::isTemporaryBeside(entry.path().filename().string())) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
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
    ASSERT_EQ(temporaries().size(), 1u);
    const std::string first = temporaries()[0];
    EXPECT_EQ(fs::path(first).filename().string().rfind(".app.dll.~vixcopy-", 0), 0u) << first;
    struct stat st;
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(readFile(first), "new bytes");
    EXPECT_EQ(readFile(at("app.dll")), "old");

    // A second copy to the same target while the first stands takes another name.
    FileReplacement second(at("new.dll"), at("app.dll"));
    EXPECT_EQ(temporaries().size(), 2u);

    copy.commit();
    EXPECT_EQ(readFile(at("app.dll")), "new bytes");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(temporaries().size(), 1u);
  }
  EXPECT_TRUE(temporaries().empty());  // never committed: gone with the object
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

TEST_F(FileReplacementTest, LongNamesAreCopiedWithinTheNameLimit) {
  for (size_t length : {245u, 250u, 252u, 255u}) {
    SCOPED_TRACE(length);
    std::string name(length - 4, 'L');
    name += ".dll";
    std::ofstream(at(name)) << "old";
    EXPECT_TRUE(FileReplacement::copy(at("new.dll"), at(name)));
    EXPECT_EQ(readFile(at(name)), "new bytes");
    // A target that did not exist yet: the same.
    name[0] = 'N';
    EXPECT_TRUE(FileReplacement::copy(at("new.dll"), at(name)));
    EXPECT_EQ(readFile(at(name)), "new bytes");
  }
  EXPECT_TRUE(temporaries().empty());
}

// The update installation, the installation check and the cache copy all copy through here: a
// run killed in the middle of a file leaves its temporary, which the next copy into that folder
// clears, while a copy under way in another process is left alone.
TEST_F(FileReplacementTest, TheCopyOfAKilledRunIsClearedByTheNextCopyIntoTheFolder) {
  std::ofstream(at("big.exe")) << std::string(1 << 20, 'b');
  std::ofstream(at("Vix_Notizen.exe")) << "old";
  const bool caught = vix::testing::killMidFile(
      [&] { FileReplacement::copy(at("big.exe"), at("Vix_Notizen.exe")); }, 256 * 1024,
      [&] {
        ASSERT_EQ(temporaries().size(), 1u);
        EXPECT_EQ(os::sweepTemporaries(scratch_.path()), 0u);  // the copy is still under way
      });
  ASSERT_TRUE(caught);
  ASSERT_EQ(temporaries().size(), 1u);
  EXPECT_EQ(readFile(at("Vix_Notizen.exe")), "old");

  EXPECT_TRUE(FileReplacement::copy(at("new.dll"), at("app.dll")));
  EXPECT_TRUE(temporaries().empty());
  EXPECT_EQ(readFile(at("Vix_Notizen.exe")), "old");
  EXPECT_EQ(entries(), 4u);
}
