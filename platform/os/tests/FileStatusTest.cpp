/*
 * Tests the questions asked of paths (folder, file, link, own or private folder, existence, size,
 * time) and the making of folders level by level and of private folders. For each kind of name, a
 * table states which questions it answers true. A private folder must be a folder owned by this
 * user with mode exactly 0700, and must not be reached through a link; privateFolderFault gives
 * the reason in words. Two rows, run in child processes, check that makeFolders leaves the errno
 * of the mkdir that failed.
 */
#include "platform/os/FileStatus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

#include "platform/os/ProgramPath.h"
#include "platform/os/User.h"
#include "testing/SmallDisk.h"
#include "testing/TestFiles.h"

using namespace vix;

namespace {

class FileStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(at("file")) << "12345";
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("file", at("fileLink").c_str()), 0);
    ASSERT_EQ(::symlink("folder", at("folderLink").c_str()), 0);
    ASSERT_EQ(::symlink("missing", at("dangling").c_str()), 0);
  }
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  // mkdir errors are ignored, so asking twice for the same name gives the path of the folder
  // already made.
  std::string folder(const std::string& pName) const {
    ::mkdir(at(pName).c_str(), 0700);
    return at(pName);
  }
  vix::testing::ScratchFolder scratch_{"filestatus"};
};

}  // namespace

TEST_F(FileStatus, EachKindOfNameAnswersAsItIs) {
  struct Case {
    const char* name;
    bool folder, file, link, ownFolder, ownThroughLinks, exists;
  };
  // The dangling link exists while nothing behind it does, so exists does not follow links; a link
  // to a folder is an own folder only when links are followed.
  const Case cases[] = {
      {"file", false, true, false, false, false, true},
      {"folder", true, false, false, true, true, true},
      {"fileLink", false, true, true, false, false, true},
      {"folderLink", true, false, true, false, true, true},
      {"dangling", false, false, true, false, false, true},
      {"missing", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = at(c.name);
    EXPECT_EQ(os::isFolder(path), c.folder);
    EXPECT_EQ(os::isFile(path), c.file);
    EXPECT_EQ(os::isLink(path), c.link);
    EXPECT_EQ(os::isOwnFolder(path), c.ownFolder);
    EXPECT_EQ(os::isOwnFolder(path, true), c.ownThroughLinks);
    // isPrivateFolder answers as isOwnFolder here because SetUp made the folder 0700.
    EXPECT_EQ(os::isPrivateFolder(path), c.ownFolder);  // made 0700
    EXPECT_EQ(os::exists(path), c.exists);
  }
}

TEST_F(FileStatus, SizeAndTimeOfFilesButNoTimeOfFolders) {
  // fileSize follows the link to the five-byte file.
  EXPECT_EQ(os::fileSize(at("fileLink")), 5);
  EXPECT_FALSE(os::fileSize(at("missing")));
  const timespec times[2] = {{1200000000, 0}, {1200000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("file").c_str(), times, 0), 0);
  EXPECT_EQ(os::modifiedSeconds(at("file")), 1200000000);
  // No time is given for a folder or for a link without a target.
  EXPECT_FALSE(os::modifiedSeconds(at("folder")));
  EXPECT_FALSE(os::modifiedSeconds(at("dangling")));
}

TEST_F(FileStatus, MakeFoldersMakesMissingLevelsAndStopsAtAFile) {
  const std::string deep = at("folder/a/b/c");
  EXPECT_TRUE(os::makeFolders(deep, 0750));
  struct stat st;
  ASSERT_EQ(::stat(at("folder/a").c_str(), &st), 0);
  // Levels made anew get 0750 less the umask, which is read by setting 0 and then putting the old
  // mask back.
  EXPECT_EQ(
      st.st_mode & 0777, 0750u & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());
  ASSERT_EQ(::stat(at("folder").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // a level that exists keeps its mode
  EXPECT_TRUE(os::makeFolders(deep));   // all there already
  // A trailing slash adds no empty level.
  EXPECT_TRUE(os::makeFolders(deep + "/"));
  EXPECT_FALSE(os::makeFolders(at("file/below")));
  // An empty path makes nothing and answers false.
  EXPECT_FALSE(os::makeFolders(""));
}

TEST_F(FileStatus, PrivateFolderIsMadeOrNarrowedButNeverTakenThroughALink) {
  EXPECT_TRUE(os::makePrivateFolder(at("fresh")));
  EXPECT_TRUE(os::isPrivateFolder(at("fresh")));
  ASSERT_EQ(::chmod(at("folder").c_str(), 0755), 0);
  EXPECT_FALSE(os::isPrivateFolder(at("folder")));
  EXPECT_TRUE(os::makePrivateFolder(at("folder")));
  EXPECT_TRUE(os::isPrivateFolder(at("folder")));
  // A link is refused even when it points to a folder; a missing parent is not made.
  EXPECT_FALSE(os::makePrivateFolder(at("folderLink")));
  EXPECT_FALSE(os::makePrivateFolder(at("file")));
  EXPECT_FALSE(os::makePrivateFolder(at("missing/below")));
}

TEST_F(FileStatus, APrivateFolderFaultSaysWhy) {
  const std::string link = at("link");
  // An absolute link to the own folder, so it names a valid folder and only being a link can be
  // its fault.
  ASSERT_EQ(::symlink(folder("own").c_str(), link.c_str()), 0);
  struct Case {
    std::string path;
    mode_t mode;  // 0: as it is
    std::string fault;
  };
  // The fault prints the mode in four octal digits, sticky bit included; 0500 is narrower than
  // 0700 but still a fault, for the mode must be exactly 0700.
  const Case cases[] = {
      {folder("own"), 0700, ""},
      {folder("wide"), 0755, "has mode 0755, not 0700"},
      {folder("open"), 01777, "has mode 1777, not 0700"},
      {folder("closed"), 0500, "has mode 0500, not 0700"},
      {link, 0, "is a symbolic link"},
      {at("missing"), 0, "cannot be examined: No such file or directory"},
  };
  for (const Case& c : cases) {
    if (c.mode) {
      ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
    }
    EXPECT_EQ(os::privateFolderFault(c.path), c.fault) << c.path;
  }
  EXPECT_EQ(os::privateFolderFault(at("file")), "is not a folder");
  // Only the superuser may give a folder to another uid; the fault names both uids.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder("theirs").c_str(), 60401, 60401), 0);
    ASSERT_EQ(::chmod(at("theirs").c_str(), 0700), 0);
    EXPECT_EQ(os::privateFolderFault(at("theirs")), "belongs to uid 60401, not to this user (uid 0)");
  }
}

TEST(User, IdsAreThoseOfThisProcess) {
  EXPECT_EQ(os::userId(), ::geteuid());
  EXPECT_EQ(os::realUserId(), ::getuid());
  EXPECT_EQ(os::isSuperUser(), ::geteuid() == 0);
}

TEST(ProgramPath, NamesThisTestProgram) {
  const std::string path = os::programPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // programFolder ends with '/', since the name is joined to it directly.
  EXPECT_EQ(os::programFolder() + "vix_os_tests", path);
  EXPECT_EQ(os::programName(), "vix_os_tests");
  EXPECT_TRUE(os::isFile(path));
}

// A level that cannot be made leaves the reason of its mkdir in errno, not that of the look at
// the path that follows it (which finds it missing whatever the reason).
TEST_F(FileStatus, MakeFoldersKeepsTheReasonOfTheLevelThatCouldNotBeMade) {
  // Opening the scratch folder to others lets the child, once it is the user nobody, reach closed,
  // so the refusal comes from closed itself.
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(at("disk").c_str(), 0755), 0);
  // closed may be entered but not written, so making its level a fails.
  ASSERT_EQ(::mkdir(at("closed").c_str(), 0555), 0);
  // Each body runs in a child and ends with the errno of makeFolders (0 when it made the path).
  const auto errnoOf = [](bool pMade) { return pMade ? 0 : errno; };
  const struct {
    const char* name;
    std::function<int(std::string*)> run;
    int expected;
  } rows[] = {
      {"a file system without a free inode",
       [&](std::string* pcSkip) {
         // The mount's own folder takes one of the two inodes, "a" the other.
         return vix::testing::SmallDisk(at("disk"), "nr_inodes=2")
             .run(
                 [&] {
                   // 99 marks that the setup mkdir failed, a number neither row expects.
                   return ::mkdir(at("disk/a").c_str(), 0755) == 0 ? errnoOf(os::makeFolders(at("disk/b/c")))
                                                                   : 99;
                 },
                 pcSkip);
       },
       ENOSPC},
      {"a folder its user may not write",
       [&](std::string*) {
         // The change of user happens in the child only, so the test process keeps its ids.
         const pid_t pid = ::fork();
         if (pid == 0) {
           // Root is refused nothing: it becomes the user nobody first.
           if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(98);
           ::_exit(errnoOf(os::makeFolders(at("closed/a/b"))));
         }
         return vix::testing::waitBounded(pid, std::chrono::seconds(60));
       },
       EACCES},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string skip;
    const int got = row.run(&skip);
    // A row that could not be set up gives a reason and is reported as skipped, not failed.
    if (!skip.empty()) {
      std::cout << "[  SKIPPED ] " << row.name << ": " << skip << "\n";
      continue;
    }
    // The failure message names the errno found in words.
    EXPECT_EQ(got, row.expected) << std::strerror(got);
  }
}
