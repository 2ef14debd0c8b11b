// The installer's tree operations on small trees in a scratch folder: the states of the
// comparison, the combination of states, the copy with its times and its faults (through the
// file seam), the answers of the error box, the name filter, the removal and roots that overlap.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/mdl_FileTool.h"
#include "platform/os/TreeWalk.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "starter/installer/RootTreeOperations.h"
#include "testing/RunProcess.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::readFile;
using vix::testing::ScratchFolder;

namespace {

constexpr time_t kMoment = 1700000000;  // the files' base time

struct Roots : InstallerRoots {
  Text source, target;
  Text sourceRoot() override { return source; }
  Text targetRoot() override { return target; }
};

struct Box {
  Text text, title;
  int32_t style;
};

// The file seam with faults switched on by the test.
struct FaultyIO : InstallerFileIO {
  int failWriteAt = 0;      // the n-th write call fails (1-based), 0: none
  int failReadAt = 0;       // the n-th read call fails
  int endReadAt = 0;        // the n-th read call reports the end of the file
  int failUnlinks = 0;      // so many unlink calls fail first
  std::string failListing;  // the native folder that cannot be listed
  std::string phantomIn;    // a listed folder that shows an extra file "ghost.txt"
  int64_t resolution = 0;   // 0: the real one
  bool inKernel = false;    // copies may go inside the kernel (the faults above need the buffer)
  int failRangeAt = 0;      // the n-th in-kernel copy call fails with EIO
  int rangeCopies = 0;
  int writes = 0, reads = 0, unlinks = 0, failsLeft = 0;

  std::vector<os::TreeNode> listFolder(const os::TreeFolder& pOpen, const std::string& pFolder) override {
    if (pFolder == failListing) raise(76, "WINPATH", "Can't list folder " + pFolder);
    std::vector<os::TreeNode> entries = InstallerFileIO::listFolder(pOpen, pFolder);
    if (pFolder == phantomIn) entries.insert(entries.begin(), {"ghost.txt", os::NodeKind::file});
    return entries;
  }
  ssize_t read(int pFd, void* pcBuffer, size_t pCount) override {
    ++reads;
    if (reads == failReadAt) return errno = EIO, -1;
    if (reads == endReadAt) return 0;
    return InstallerFileIO::read(pFd, pcBuffer, pCount);
  }
  ssize_t write(int pFd, const void* pBuffer, size_t pCount) override {
    ++writes;
    if (writes == failWriteAt) return errno = EIO, -1;
    return InstallerFileIO::write(pFd, pBuffer, pCount);
  }
  ssize_t copyRange(int pIn, int pOut, size_t pCount) override {
    if (!inKernel) return errno = EXDEV, -1;
    if (++rangeCopies == failRangeAt) return errno = EIO, -1;
    return InstallerFileIO::copyRange(pIn, pOut, pCount);
  }
  int unlink(const os::TreeFolder& pFolder, const std::string& pName, const std::string& pPath) override {
    ++unlinks;
    if (unlinks <= failUnlinks) return errno = EBUSY, -1;
    return InstallerFileIO::unlink(pFolder, pName, pPath);
  }
  int64_t timeResolution(const std::string& pFolder) override {
    return resolution ? resolution : InstallerFileIO::timeResolution(pFolder);
  }
};

class InstallerTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.at("src"));
    std::filesystem::create_directories(folder_.at("dst"));
    roots_.source = win("src");
    roots_.target = win("dst");
    tree_.fileIo(io_);
  }

  Text win(const std::string& pRelative) { return winpath::toWindows(folder_.at(pRelative)) + u"\\"; }
  std::string at(const std::string& pRelative) { return folder_.at(pRelative); }

  // A file with its modification time pSeconds after the base time.
  void file(const std::string& pRelative, long pSeconds = 0, const std::string& pBytes = "x") {
    const std::filesystem::path path(folder_.at(pRelative));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << pBytes;
    setTime(pRelative, pSeconds);
  }
  void setTime(const std::string& pRelative, long pSeconds) {
    const struct timespec times[2] = {{kMoment + pSeconds, 0}, {kMoment + pSeconds, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, folder_.at(pRelative).c_str(), times, 0)) << pRelative;
  }
  bool exists(const std::string& pRelative) { return std::filesystem::exists(folder_.at(pRelative)); }
  // The names in a folder, sorted, so that a temporary file left behind shows.
  std::vector<std::string> names(const std::string& pRelative) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.at(pRelative)))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  struct stat statOf(const std::string& pRelative) {
    struct stat st {};
    EXPECT_EQ(0, ::stat(folder_.at(pRelative).c_str(), &st)) << pRelative;
    return st;
  }

  ScratchFolder folder_{"vix-tree"};
  Roots roots_;
  FaultyIO io_;
  std::vector<Box> boxes_;
  std::vector<int32_t> answers_;  // given in order; abort once they are used up
  int pumps_ = 0;
  RootTreeOperations tree_{roots_, [this] { ++pumps_; },
                           [this](const Text& pText, const Text& pTitle, int32_t pStyle) {
                             boxes_.push_back({pText, pTitle, pStyle});
                             if (answers_.empty()) return RootTreeOperations::kAbort;
                             const int32_t answer = answers_.front();
                             answers_.erase(answers_.begin());
                             return answer;
                           }};
};

TEST(InstallerTreeRules, ResultCombineFollowsItsTable) {
  const int32_t table[5][4] = {{1, 2, 3, 4}, {1, 1, 4, 4}, {4, 2, 4, 4}, {4, 3, 3, 4}, {4, 4, 4, 4}};
  const int32_t rows[5] = {-1, 1, 2, 3, 4};
  for (int row = 0; row < 5; ++row) {
    for (int next = 1; next <= 4; ++next) {
      EXPECT_EQ(table[row][next - 1], RootTreeOperations::hResultCombine(rows[row], next))
          << "so far " << rows[row] << ", next " << next;
    }
  }
}

TEST(InstallerTreeRules, ActionWordsAndSelection) {
  const std::map<std::u16string, std::u16string> words = {{u"Installieren", u"INSTALL"},
                                                          {u"Update", u"INSTALL"},
                                                          {u"UPDATE", u"INSTALL"},
                                                          {u"Deinstallieren", u"REMOVE"},
                                                          {u"-/-", u"NONE"},
                                                          {u"...", u"NONE"},
                                                          {u"", u"NONE"},
                                                          {u"Installiert", u"NONE"}};
  for (const auto& [entry, word] : words)
    EXPECT_EQ(word, RootTreeOperations::showactionID(entry)) << toUtf8(entry);

  const std::vector<Text> entries = {u"Update", u"Deinstallieren", u"-/-"};
  int32_t index = 0;
  EXPECT_TRUE(RootTreeOperations::hSelectAction(entries, index, u"-/-"));
  EXPECT_EQ(2, index);
  EXPECT_FALSE(RootTreeOperations::hSelectAction(entries, index, u"update"));
  EXPECT_EQ(2, index);
  EXPECT_FALSE(RootTreeOperations::hSelectAction({}, index, u"Update"));
  EXPECT_EQ(2, index);
}

TEST(InstallerTreeRules, NameFilterDropsInPlace) {
  const std::vector<std::pair<Text, bool>> cases = {{u"Thumbs.db", true},
                                                    {u"BIN\\THUMBS.DB", true},
                                                    {u"xthumbs.db", true},
                                                    {u"_notes.txt", true},
                                                    {u"Bin\\_old\\a.dll", true},
                                                    {u"Bin\\a_b.txt", false},
                                                    {u"Projects\\x.txt", true},
                                                    {u"MyProjects\\x.txt", true},
                                                    {u"sub\\projects\\x", true},
                                                    {u"Projects.txt", false},
                                                    {u"Bin\\Darvel.exe", false},
                                                    {u"Thumbs.db.bak", false},
                                                    {u"", false}};
  std::vector<Text> names = {u"zero"};
  for (const auto& c : cases) names.push_back(c.first);
  RootTreeOperations::hFilterNames(names);
  EXPECT_EQ(u"zero", names[0]);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].second ? Text() : cases[i].first, names[i + 1]) << toUtf8(cases[i].first);
  }
}

// One case of the comparison: files on both sides (relative to the roots, "s:" or "t:" and the
// time offset) and the state of the folder item Apps\Darvel\.
struct CheckCase {
  const char* what;
  std::vector<std::pair<std::string, long>> files;
  std::vector<std::string> folders;
  int32_t state;
};

TEST_F(InstallerTree, CheckFolderStates) {
  const std::vector<CheckCase> cases = {
      {"no source folder", {{"t:Apps/Darvel/a.txt", 0}}, {}, 2},
      {"no target folder", {{"s:Apps/Darvel/a.txt", 0}}, {}, 1},
      {"source folder without files", {{"t:Apps/Darvel/a.txt", 0}}, {"s:Apps/Darvel/Bin"}, 2},
      {"target folder without files", {{"s:Apps/Darvel/a.txt", 0}}, {"t:Apps/Darvel"}, 1},
      {"same times", {{"s:Apps/Darvel/Bin/a.exe", 0}, {"t:Apps/Darvel/Bin/a.exe", 0}}, {}, 3},
      {"source 5 s newer", {{"s:Apps/Darvel/a.txt", 5}, {"t:Apps/Darvel/a.txt", 0}}, {}, 3},
      {"source 6 s newer", {{"s:Apps/Darvel/a.txt", 6}, {"t:Apps/Darvel/a.txt", 0}}, {}, 4},
      {"target newer", {{"s:Apps/Darvel/a.txt", 0}, {"t:Apps/Darvel/a.txt", 100000}}, {}, 3},
      {"names differ in case",
       {{"s:Apps/Darvel/Bin/Darvel.EXE", 0}, {"t:Apps/Darvel/bin/darvel.exe", 0}},
       {},
       3},
      {"source file missing in target",
       {{"s:Apps/Darvel/a.txt", 0}, {"s:Apps/Darvel/b.txt", 0}, {"t:Apps/Darvel/a.txt", 0}},
       {},
       4},
      {"extra target files",
       {{"s:Apps/Darvel/a.txt", 0}, {"t:Apps/Darvel/a.txt", 0}, {"t:Apps/Darvel/extra.txt", 0}},
       {},
       3},
      {"filtered names never count",
       {{"s:Apps/Darvel/a.txt", 0},
        {"t:Apps/Darvel/a.txt", 0},
        {"s:Apps/Darvel/Thumbs.db", 0},
        {"s:Apps/Darvel/_notes.txt", 0},
        {"s:Apps/Darvel/_old/x.txt", 0},
        {"s:Apps/Darvel/Projects/y.txt", 0},
        {"s:Apps/Darvel/Bin/MyProjects/z.txt", 0}},
       {},
       3},
      {"only filtered names in the source",
       {{"s:Apps/Darvel/Thumbs.db", 0}, {"t:Apps/Darvel/a.txt", 0}},
       {},
       3},
  };
  for (const CheckCase& c : cases) {
    std::filesystem::remove_all(at("src"));
    std::filesystem::remove_all(at("dst"));
    std::filesystem::create_directories(at("src"));
    std::filesystem::create_directories(at("dst"));
    for (const auto& [name, seconds] : c.files)
      file((name[0] == 's' ? "src/" : "dst/") + name.substr(2), seconds);
    for (const std::string& name : c.folders)
      std::filesystem::create_directories(at((name[0] == 's' ? "src/" : "dst/") + name.substr(2)));
    EXPECT_EQ(c.state, tree_.hCheckFolder(u"Apps\\Darvel\\")) << c.what;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(InstallerTree, CheckFilesOfTheRootOnly) {
  file("src/VixStarter.exe", 0);
  file("src/Apps/Tools/Bin/tool.exe", 100);  // below the root: not part of "*.exe" without recursion
  file("src/readme.txt", 100);
  file("dst/vixstarter.EXE", 0);
  EXPECT_EQ(3, tree_.hCheckFiles(u"*.exe", false));
  EXPECT_EQ(4, tree_.hCheckFiles(u"*.exe", true));
  file("src/Other.exe", 0);
  EXPECT_EQ(4, tree_.hCheckFiles(u"*.exe", false));
  std::filesystem::remove(at("dst/vixstarter.EXE"));
  EXPECT_EQ(1, tree_.hCheckFiles(u"*.exe", false));
  // A target whose executables all lie in subfolders is not empty, but lacks the source's names.
  file("dst/Apps/Tools/Bin/tool.exe", 100);
  EXPECT_EQ(4, tree_.hCheckFiles(u"*.exe", false));
  EXPECT_EQ(2, tree_.hCheckFiles(u"*.dll", false));
}

TEST_F(InstallerTree, CheckCountsWhatCannotBeListedOrReadAsMissing) {
  file("src/Apps/Darvel/a.txt", 0);
  file("src/Apps/Darvel/Bin/b.exe", 0);
  file("dst/Apps/Darvel/a.txt", 0);
  file("dst/Apps/Darvel/Bin/b.exe", 0);
  EXPECT_EQ(3, tree_.hCheckFolder(u"Apps\\Darvel\\"));

  io_.failListing = at("dst/Apps/Darvel/Bin");  // a target folder that cannot be read
  EXPECT_EQ(4, tree_.hCheckFolder(u"Apps\\Darvel\\"));
  io_.failListing = at("dst/Apps/Darvel");
  EXPECT_EQ(1, tree_.hCheckFolder(u"Apps\\Darvel\\"));
  io_.failListing = at("src/Apps/Darvel");  // a pulled source stick
  EXPECT_EQ(2, tree_.hCheckFolder(u"Apps\\Darvel\\"));
  io_.failListing.clear();

  // Listed, then gone before its time is read.
  io_.phantomIn = at("dst/Apps/Darvel");
  file("src/Apps/Darvel/ghost.txt", 0);
  EXPECT_EQ(4, tree_.hCheckFolder(u"Apps\\Darvel\\"));
  std::filesystem::remove(at("src/Apps/Darvel/ghost.txt"));
  file("dst/Apps/Darvel/ghost.txt", 0);
  io_.phantomIn = at("src/Apps/Darvel");
  EXPECT_EQ(3, tree_.hCheckFolder(u"Apps\\Darvel\\"));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(InstallerTree, CopyMovesBytesAndTimes) {
  std::string big(2 * RootTreeOperations::kChunk + 1, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + 7) % 251);
  file("src/Apps/Darvel/Bin/Darvel.exe", 42, big);
  ASSERT_EQ(0, ::chmod(at("src/Apps/Darvel/Bin/Darvel.exe").c_str(), 0755));
  file("src/Apps/Darvel/empty.dat", -3600, "");
  file("src/Apps/Darvel/Data/Sub/deep.txt", 7, "deep");

  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\Darvel\\*.*", true));
  EXPECT_EQ(3, tree_.copied());
  // Before anything reads the copy, which would move its access time.
  const struct stat copy = statOf("dst/Apps/Darvel/Bin/Darvel.exe");
  EXPECT_EQ(big, readFile(at("dst/Apps/Darvel/Bin/Darvel.exe")));
  EXPECT_EQ("", readFile(at("dst/Apps/Darvel/empty.dat")));
  EXPECT_EQ("deep", readFile(at("dst/Apps/Darvel/Data/Sub/deep.txt")));

  EXPECT_EQ(kMoment + 42, copy.st_mtim.tv_sec);
  EXPECT_EQ(kMoment + 42, copy.st_atim.tv_sec);
  EXPECT_EQ(0755u, copy.st_mode & 07777);
  char creation[32] = {};
  const ssize_t n = ::getxattr(at("dst/Apps/Darvel/Bin/Darvel.exe").c_str(), mdl_FileTool::kCreationAttribute,
                               creation, sizeof creation - 1);
  if (n >= 0 || errno != ENOTSUP) {
    EXPECT_EQ(std::to_string(kMoment + 42), std::string(creation));
  }
  EXPECT_EQ(kMoment - 3600, statOf("dst/Apps/Darvel/empty.dat").st_mtim.tv_sec);
  // Events ran between the chunks: three for the big file alone.
  EXPECT_GE(pumps_, 3);
  EXPECT_EQ((std::vector<std::string>{"Darvel.exe"}), names("dst/Apps/Darvel/Bin"));
  EXPECT_EQ(3, tree_.hCheckFolder(u"Apps\\Darvel\\"));

  // A second run copies nothing.
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\Darvel\\*.*", true));
  EXPECT_EQ(3, tree_.copied());
  EXPECT_TRUE(boxes_.empty());
}

// The bytes copied inside the kernel, and a copy that falls back to the buffer in the middle of
// a file, carry the same bytes and times; events run between the chunks either way.
TEST_F(InstallerTree, CopyInsideTheKernelAndItsFallBackMoveTheSameBytes) {
  std::string big(3 * RootTreeOperations::kChunk + 5, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + 7) % 251);
  io_.inKernel = true;
  for (int failAt : {0, 2}) {
    std::filesystem::remove_all(at("dst/Apps"));
    file("src/Apps/D/big.bin", 42, big);
    io_.rangeCopies = io_.reads = 0;
    io_.failRangeAt = failAt;
    pumps_ = 0;
    ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\D\\*.*", true)) << failAt;
    EXPECT_EQ(big, readFile(at("dst/Apps/D/big.bin"))) << failAt;
    EXPECT_EQ(kMoment + 42, statOf("dst/Apps/D/big.bin").st_mtim.tv_sec) << failAt;
    EXPECT_GE(pumps_, 3) << failAt;
    EXPECT_TRUE(boxes_.empty()) << failAt;
    // After the failed in-kernel chunk the rest goes through the buffer.
    if (failAt) {
      EXPECT_GE(io_.reads, 2) << failAt;
    }
  }
}

TEST_F(InstallerTree, CopyTakesOnlyNewerSourcesAndKeepsTheTargetsName) {
  struct Case {
    long source, target;
    int64_t resolution;
    bool copied;
  };
  const std::vector<Case> cases = {
      {0, 0, 1, false}, {1, 0, 1, true},   {3, 0, 1, true}, {0, 10, 1, false},
      {1, 0, 2, false}, {-1, 0, 2, false}, {2, 0, 2, true}, {3, 0, 2, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(at("dst/Bin"));
    file("src/Bin/App.exe", c.source, "new");
    file("dst/BIN/app.EXE", c.target, "old");
    io_.resolution = c.resolution;
    const int64_t before = tree_.copied();
    ASSERT_TRUE(tree_.hFilesCopy(u"Bin\\*.*", true));
    EXPECT_EQ(c.copied, tree_.copied() == before + 1)
        << "source " << c.source << ", target " << c.target << ", resolution " << c.resolution;
    EXPECT_EQ(c.copied ? "new" : "old", readFile(at("dst/BIN/app.EXE")));
    EXPECT_EQ((std::vector<std::string>{"app.EXE"}), names("dst/BIN"));
    std::filesystem::remove_all(at("dst/BIN"));
  }
}

TEST_F(InstallerTree, OrdinaryFileSystemsTellWholeSecondsApart) {
  InstallerFileIO& real = defaultInstallerFileIO();
  EXPECT_EQ(1, real.timeResolution(at("dst")));
  EXPECT_EQ(1, real.timeResolution(at("dst/not/made/yet")));
}

TEST_F(InstallerTree, FailedWriteKeepsTheOldTarget) {
  const std::string source(RootTreeOperations::kChunk + 10, 'n');
  file("src/Bin/a.dll", 10, source);
  file("src/Bin/b.dll", 10, "b");
  file("dst/Bin/a.dll", 0, "old a");
  io_.failWriteAt = 2;  // the second chunk of a.dll

  EXPECT_FALSE(tree_.hFilesCopy(u"Bin\\*.*", true));  // no answer given: abort
  EXPECT_EQ("old a", readFile(at("dst/Bin/a.dll")));
  EXPECT_EQ(kMoment, statOf("dst/Bin/a.dll").st_mtim.tv_sec);
  EXPECT_FALSE(exists("dst/Bin/b.dll"));  // later files are not touched
  EXPECT_EQ((std::vector<std::string>{"a.dll"}), names("dst/Bin"));
  ASSERT_EQ(1u, boxes_.size());
  const Text expected = u"Beim Versuch die Datei '" + win("src") + u"Bin\\a.dll' nach '" + win("dst") +
                        u"Bin\\a.dll' zu kopieren ist ein Fehler aufgetreten: ";
  EXPECT_EQ(expected, boxes_[0].text.substr(0, expected.size())) << toUtf8(boxes_[0].text);
  EXPECT_GT(boxes_[0].text.size(), expected.size());
  EXPECT_EQ(u"Fehler", boxes_[0].title);
  EXPECT_EQ(18, boxes_[0].style);
  // The reason names the target as the suite names it, never its native path or the temporary.
  const Text reason = boxes_[0].text.substr(expected.size());
  EXPECT_NE(Text::npos, reason.find(win("dst") + u"Bin\\a.dll")) << toUtf8(reason);
  EXPECT_EQ(Text::npos, reason.find(fromUtf8(at("dst")))) << toUtf8(reason);
  EXPECT_EQ(Text::npos, reason.find(u"~")) << toUtf8(reason);
}

// The errors of one copy, wherever they arise, name the file in Windows path text.
TEST_F(InstallerTree, CopyErrorsNameTheFilesInWindowsForm) {
  struct Case {
    const char* what;
    int failWriteAt, failReadAt;
    bool readOnlyTarget;
    Text named;
  };
  const std::vector<Case> cases = {
      {"a failed write", 1, 0, false, win("dst") + u"Bin\\a.dll"},
      {"a failed read", 0, 1, false, win("src") + u"Bin\\a.dll"},
      {"a target folder that refuses the temporary", 0, 0, true, win("dst") + u"Bin\\a.dll"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(at("dst/Bin"));
    file("src/Bin/a.dll", 10, "new");
    file("dst/Bin/keep.txt");
    if (c.readOnlyTarget) ::chmod(at("dst/Bin").c_str(), 0555);
    io_.writes = io_.reads = 0;
    io_.failWriteAt = c.failWriteAt;
    io_.failReadAt = c.failReadAt;
    boxes_.clear();
    const bool copied = tree_.hFilesCopy(u"Bin\\*.*", true);
    ::chmod(at("dst/Bin").c_str(), 0755);
    if (::geteuid() == 0 && c.readOnlyTarget) continue;  // the superuser writes anyway
    EXPECT_FALSE(copied) << c.what;
    ASSERT_EQ(1u, boxes_.size()) << c.what;
    const Text& text = boxes_[0].text;
    const size_t reason = text.find(u"aufgetreten: ");
    ASSERT_NE(Text::npos, reason) << c.what;
    EXPECT_NE(Text::npos, text.find(c.named, reason)) << c.what << ": " << toUtf8(text);
    EXPECT_EQ(Text::npos, text.find(fromUtf8(folder_.path()), reason)) << c.what << ": " << toUtf8(text);
    EXPECT_EQ((std::vector<std::string>{"keep.txt"}), names("dst/Bin")) << c.what;
  }
}

// A copy killed midway leaves its hidden temporary; the next copy or removal into that folder
// takes it away. Only names of exactly the temporaries' form go, and such names are never
// compared or copied as suite files.
TEST_F(InstallerTree, LeftoverTemporariesOfEarlierRunsAreRemoved) {
  const std::string leftover = RootTreeOperations::temporaryName(0x0123456789abcdefULL);
  EXPECT_EQ(".~vixcopy-0123456789abcdef.tmp~", leftover);
  struct NameCase {
    std::string name;
    bool temporary;
  };
  const std::vector<NameCase> nameCases = {
      {leftover, true},
      {RootTreeOperations::temporaryName(0), true},
      {".~vixcopy-0123456789ABCDEF.tmp~", false},   // upper-case digits
      {".~vixcopy-0123456789abcde.tmp~", false},    // one digit short
      {".~vixcopy-0123456789abcdef0.tmp~", false},  // one too many
      {".~vixcopy-0123456789abcdefxtmp~", false},
      {".~vixcopy-0123456789abcdef.tmp", false},
      {"x.~vixcopy-0123456789abcdef.tmp~", false},
      {".a.dll.e6afffd8~", false},  // the older form, which a suite file could have
      {"a.dll", false},
  };
  for (const NameCase& c : nameCases)
    EXPECT_EQ(c.temporary, RootTreeOperations::isTemporary(c.name)) << c.name;

  file("src/Apps/D/a.dll", 10, "a");
  file("src/Apps/D/Sub/b.dll", 10, "b");
  file("src/Apps/D/" + leftover, 10, "source side");  // never a suite file of the source
  file("dst/Apps/D/" + leftover, 0, std::string(1000, 'x'));
  file("dst/Apps/D/Sub/" + RootTreeOperations::temporaryName(7), 0, "y");
  file("dst/Apps/D/.~vixcopy-0123456789ABCDEF.tmp~", 0, "a look-alike stays");
  // A link of that name is none of ours: it stays, and what it names is never touched.
  const std::string link = RootTreeOperations::temporaryName(9);
  ASSERT_EQ(0, ::symlink(at("src/Apps/D/a.dll").c_str(), at("dst/Apps/D/" + link).c_str()));

  // The comparison does not see them on either side.
  file("dst/Apps/D/a.dll", 10, "a");
  file("dst/Apps/D/Sub/b.dll", 10, "b");
  EXPECT_EQ(3, tree_.hCheckFolder(u"Apps\\D\\"));
  EXPECT_TRUE(exists("dst/Apps/D/" + leftover));  // a check writes nothing

  std::filesystem::remove(at("dst/Apps/D/a.dll"));
  EXPECT_TRUE(tree_.hFilesCopy(u"Apps\\D\\*.*", true));
  EXPECT_EQ(1, tree_.copied());
  EXPECT_EQ((std::vector<std::string>{link, ".~vixcopy-0123456789ABCDEF.tmp~", "Sub", "a.dll"}),
            names("dst/Apps/D"));
  EXPECT_EQ("a", readFile(at("src/Apps/D/a.dll")));
  EXPECT_EQ((std::vector<std::string>{"b.dll"}), names("dst/Apps/D/Sub"));
  EXPECT_TRUE(exists("src/Apps/D/" + leftover));  // the source is never changed

  // A temporary that a copy under way holds locked stays.
  file("dst/Apps/D/" + leftover, 0, "busy");
  const int busy = ::open(at("dst/Apps/D/" + leftover).c_str(), O_RDONLY);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(0, ::flock(busy, LOCK_EX));
  EXPECT_FALSE(RootTreeOperations::hRemoveLeftover(at("dst/Apps/D/" + leftover)));
  ::close(busy);
  // The removal clears them too.
  EXPECT_TRUE(tree_.hFilesRemove(u"Apps\\D\\*.*", true));
  // (an emptied subfolder stays, as every removal leaves it)
  EXPECT_EQ((std::vector<std::string>{link, ".~vixcopy-0123456789ABCDEF.tmp~", "Sub"}), names("dst/Apps/D"));
}

TEST_F(InstallerTree, ErrorBoxAnswers) {
  struct Case {
    const char* what;
    std::vector<int32_t> answers;
    bool result;
    const char* a;  // a.dll afterwards
    bool bCopied;
  };
  const std::string fresh(RootTreeOperations::kChunk + 10, 'n');
  const std::vector<Case> cases = {
      {"abort", {RootTreeOperations::kAbort}, false, "old a", false},
      {"closed without a button", {0}, false, "old a", false},
      {"retry copies from the start", {RootTreeOperations::kRetry}, true, nullptr, true},
      {"ignore keeps the old target", {RootTreeOperations::kIgnore}, true, "old a", true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(at("dst/Bin"));
    file("src/Bin/a.dll", 10, fresh);
    file("src/Bin/b.dll", 10, "b");
    file("dst/Bin/a.dll", 0, "old a");
    io_.writes = io_.reads = 0;
    io_.failWriteAt = 2;
    boxes_.clear();
    answers_ = c.answers;
    EXPECT_EQ(c.result, tree_.hFilesCopy(u"Bin\\*.*", true)) << c.what;
    EXPECT_EQ(1u, boxes_.size()) << c.what;
    EXPECT_EQ(c.a ? std::string(c.a) : fresh, readFile(at("dst/Bin/a.dll"))) << c.what;
    EXPECT_EQ(c.bCopied, exists("dst/Bin/b.dll")) << c.what;
    // A retry reads a.dll again from its first byte: two reads before the fault, then both chunks
    // and the end once more, then b.dll's byte and its end.
    if (c.answers[0] == RootTreeOperations::kRetry) {
      EXPECT_EQ(7, io_.reads);
    }
    if (c.bCopied) {
      EXPECT_EQ((std::vector<std::string>{"a.dll", "b.dll"}), names("dst/Bin")) << c.what;
    } else {
      EXPECT_EQ((std::vector<std::string>{"a.dll"}), names("dst/Bin")) << c.what;
    }
  }
}

TEST_F(InstallerTree, FailedReadAndShortSourceKeepTheOldTarget) {
  const std::string source(2 * RootTreeOperations::kChunk, 's');
  for (int mode = 0; mode < 2; ++mode) {
    file("src/a.bin", 10, source);
    file("dst/a.bin", 0, "old");
    io_.reads = 0;
    io_.failReadAt = mode == 0 ? 2 : 0;  // a pulled source stick
    io_.endReadAt = mode == 1 ? 2 : 0;   // a source that ends early: the size check sees it
    boxes_.clear();
    EXPECT_FALSE(tree_.hCopyFile(win("src") + u"a.bin", win("dst") + u"a.bin")) << mode;
    EXPECT_EQ("old", readFile(at("dst/a.bin"))) << mode;
    EXPECT_EQ((std::vector<std::string>{"a.bin"}), names("dst")) << mode;
    EXPECT_EQ(1u, boxes_.size()) << mode;
  }
  io_.failReadAt = io_.endReadAt = 0;
  EXPECT_TRUE(tree_.hCopyFile(win("src") + u"a.bin", win("dst") + u"a.bin"));
  EXPECT_EQ(source, readFile(at("dst/a.bin")));
}

TEST_F(InstallerTree, CopyAsksWhenASourceFolderCannotBeListed) {
  file("src/Apps/X/a.txt");
  file("src/Apps/X/Locked/b.txt");
  io_.failListing = at("src/Apps/X/Locked");
  EXPECT_FALSE(tree_.hFilesCopy(u"Apps\\X\\*.*", true));
  ASSERT_EQ(1u, boxes_.size());
  EXPECT_EQ(0u, boxes_[0].text.find(
                    u"Beim Versuch die Datei '" + win("src") + u"Apps\\X\\*.*' nach '" + win("dst") +
                    u"Apps\\X\\*.*' zu kopieren ist ein Fehler aufgetreten: Can't list folder "));
  EXPECT_FALSE(exists("dst/Apps/X/a.txt"));

  answers_ = {RootTreeOperations::kIgnore};
  EXPECT_TRUE(tree_.hFilesCopy(u"Apps\\X\\*.*", true));
  EXPECT_TRUE(exists("dst/Apps/X/a.txt"));
  EXPECT_FALSE(exists("dst/Apps/X/Locked/b.txt"));

  // A source without the item's folder has nothing to copy: no box.
  boxes_.clear();
  EXPECT_TRUE(tree_.hFilesCopy(u"Libs\\*.*", true));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(InstallerTree, FilterLooksBelowTheRootOnly) {
  std::filesystem::create_directories(at("_stage/Projects/suite"));
  roots_.source = win("_stage/Projects/suite");
  for (const char* name :
       {"a.txt", "Thumbs.db", "_notes.txt", "_old/x.txt", "Projects/y.txt", "Bin/MyProjects/z"})
    file(std::string("_stage/Projects/suite/Apps/P/") + name);
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\P\\*.*", true));
  EXPECT_EQ((std::vector<std::string>{"a.txt"}), names("dst/Apps/P"));
  EXPECT_EQ(3, tree_.hCheckFolder(u"Apps\\P\\"));
}

TEST_F(InstallerTree, RemovalFollowsTheSource) {
  for (const char* name : {"Apps/D/Bin/D.exe", "Apps/D/a.txt", "Apps/D/Thumbs.db", "Apps/D/Projects/p.txt"})
    file(std::string("src/") + name);
  for (const char* name : {"Apps/D/bin/d.EXE", "Apps/D/A.TXT", "Apps/D/extra.txt", "Apps/D/Thumbs.db",
                           "Apps/D/Projects/p.txt", "Apps/E/e.txt"})
    file(std::string("dst/") + name);

  ASSERT_TRUE(tree_.hFilesRemove(u"Apps\\D\\*.*", true));
  EXPECT_EQ(2, tree_.removed());
  EXPECT_FALSE(exists("dst/Apps/D/bin/d.EXE"));
  EXPECT_FALSE(exists("dst/Apps/D/A.TXT"));
  // What the source lacks and what the filter drops stays, and so does the folder.
  EXPECT_TRUE(exists("dst/Apps/D/extra.txt"));
  EXPECT_TRUE(exists("dst/Apps/D/Thumbs.db"));
  EXPECT_TRUE(exists("dst/Apps/D/Projects/p.txt"));
  EXPECT_TRUE(exists("dst/Apps/E/e.txt"));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(InstallerTree, RemovalTakesEmptyFoldersUpToTheTargetRoot) {
  file("src/Apps/D/a.txt");
  file("dst/Apps/D/a.txt");
  ASSERT_TRUE(tree_.hFilesRemove(u"Apps\\D\\*.*", true));
  EXPECT_FALSE(exists("dst/Apps"));
  EXPECT_TRUE(exists("dst"));  // the root stays, even empty

  file("src/Apps/D/a.txt");
  file("dst/Apps/D/a.txt");
  file("dst/Apps/Other.txt");
  ASSERT_TRUE(tree_.hFilesRemove(u"Apps\\D\\*.*", true));
  EXPECT_FALSE(exists("dst/Apps/D"));
  EXPECT_TRUE(exists("dst/Apps/Other.txt"));

  // A folder that still holds a subfolder stays, as does the subfolder the deletions emptied.
  file("src/Apps/D/a.txt");
  file("src/Apps/D/Bin/b.exe");
  file("dst/Apps/D/a.txt");
  file("dst/Apps/D/Bin/b.exe");
  ASSERT_TRUE(tree_.hFilesRemove(u"Apps\\D\\*.*", true));
  EXPECT_TRUE(exists("dst/Apps/D/Bin"));
  EXPECT_FALSE(exists("dst/Apps/D/Bin/b.exe"));

  // Root patterns never take the root away.
  file("src/Starter.exe");
  file("dst/Starter.exe");
  std::filesystem::remove_all(at("dst/Apps"));
  ASSERT_TRUE(tree_.hFilesRemove(u"*.exe", false));
  EXPECT_FALSE(exists("dst/Starter.exe"));
  EXPECT_TRUE(exists("dst"));
}

TEST_F(InstallerTree, RemovalErrorBoxAnswers) {
  struct Case {
    int32_t answer;
    bool result;
    bool aGone, bGone;
  };
  const std::vector<Case> cases = {
      {RootTreeOperations::kAbort, false, false, false},
      {RootTreeOperations::kRetry, true, true, true},
      {RootTreeOperations::kIgnore, true, false, true},
  };
  for (const Case& c : cases) {
    file("src/X/a.txt");
    file("src/X/b.txt");
    file("dst/X/a.txt");
    file("dst/X/b.txt");
    io_.unlinks = 0;
    io_.failUnlinks = 1;
    boxes_.clear();
    answers_ = {c.answer};
    EXPECT_EQ(c.result, tree_.hFilesRemove(u"X\\*.*", true)) << c.answer;
    EXPECT_EQ(c.aGone, !exists("dst/X/a.txt")) << c.answer;
    EXPECT_EQ(c.bGone, !exists("dst/X/b.txt")) << c.answer;
    ASSERT_EQ(1u, boxes_.size());
    const Text expected =
        u"Beim Versuch die Datei '" + win("dst") + u"X\\a.txt' zu entfernen ist ein Fehler aufgetreten: ";
    EXPECT_EQ(0u, boxes_[0].text.find(expected)) << toUtf8(boxes_[0].text);
    EXPECT_EQ(18, boxes_[0].style);
    std::filesystem::remove_all(at("dst/X"));
  }
}

TEST_F(InstallerTree, OverlappingRootsAreRefused) {
  file("src/Apps/D/a.txt");
  std::filesystem::create_symlink(at("src"), at("link"));
  const std::string upperSpelling = folder_.path() + "/SRC/";
  struct Case {
    const char* what;
    Text target;
    bool overlap;
  };
  const std::vector<Case> cases = {
      {"another case", winpath::toWindows(upperSpelling.substr(0, upperSpelling.size() - 1)) + u"\\", true},
      {"a native spelling", fromUtf8(at("src") + "/"), true},
      {"through a symbolic link", win("link"), true},
      {"nested inside the source", win("src/Apps"), true},
      {"a new folder inside the source", win("src/New/Folder"), true},
      {"the source inside the target", winpath::toWindows(folder_.path()) + u"\\", true},
      {"a neighbour", win("dst"), false},
      {"a neighbour whose name begins alike", win("src2"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.overlap, RootTreeOperations::rootsOverlap(roots_.source, c.target)) << c.what;
    EXPECT_EQ(c.overlap, RootTreeOperations::rootsOverlap(c.target, roots_.source)) << c.what;
  }

  roots_.target = win("link");
  EXPECT_TRUE(tree_.rootsOverlap());
  EXPECT_EQ(2, tree_.hCheckFolder(u"Apps\\D\\"));
  EXPECT_FALSE(tree_.hFilesRemove(u"Apps\\D\\*.*", true));
  EXPECT_TRUE(exists("src/Apps/D/a.txt"));
  ASSERT_EQ(1u, boxes_.size());
  EXPECT_EQ(
      0u, boxes_[0].text.find(u"Beim Versuch die Datei '" + win("link") +
                              u"Apps\\D\\*.*' zu entfernen ist ein Fehler aufgetreten: Source and target are "
                              u"the same folder or lie inside each other"));
  answers_ = {RootTreeOperations::kIgnore};
  EXPECT_TRUE(tree_.hFilesCopy(u"Apps\\D\\*.*", true));
  EXPECT_EQ(0, tree_.copied());
}

TEST_F(InstallerTree, RootThatIsNoFolderPathIsRefused) {
  file("src/Apps/D/a.txt");
  roots_.target = u"(Ordner auswählen)";
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(at("dst"));
  EXPECT_EQ(2, tree_.hCheckFolder(u"Apps\\D\\"));
  EXPECT_FALSE(tree_.hFilesCopy(u"Apps\\D\\*.*", true));
  std::filesystem::current_path(previous);
  EXPECT_TRUE(names("dst").empty());
  ASSERT_EQ(1u, boxes_.size());
}

TEST_F(InstallerTree, WithoutAMessageBoxEveryErrorAborts) {
  RootTreeOperations tree(roots_);
  tree.fileIo(io_);
  file("src/a.txt", 5, "new");
  file("dst/a.txt", 0, "old");
  io_.failWriteAt = 1;
  EXPECT_FALSE(tree.hFilesCopy(u"*.*", false));
  EXPECT_EQ("old", readFile(at("dst/a.txt")));
}

}  // namespace

namespace {

// Whether a line of the report holds each of the parts.
bool reported(const std::vector<Text>& pReport, const std::string& pName, const std::string& pWhy) {
  for (const Text& line : pReport) {
    const std::string text = toUtf8(line);
    if (text.find(pName) != std::string::npos && text.find(pWhy) != std::string::npos) return true;
  }
  return false;
}

std::string lines(const std::vector<Text>& pReport) {
  std::string text;
  for (const Text& line : pReport) text += toUtf8(line) + "\n";
  return text;
}

}  // namespace

// On the medium a link is judged: one that stays on it counts as what it names; one that leaves
// it, leads nowhere or loops, a FIFO, a link to a device and a name the target cannot hold are
// passed over, each named once in the report however often they are listed.
TEST_F(InstallerTree, MediumLinksAndSpecialFilesArePassedOverWithALine) {
  file("src/Apps/D/a.txt", 0, "a");
  file("src/Apps/D/Real/r.txt", 0, "r");
  file("outside/secret.txt", 0, "secret");
  std::filesystem::create_directories(at("outside/private"));
  file("outside/private/p.txt", 0, "p");
  struct Case {
    const char* name;    // below src/Apps/D
    std::string target;  // a link's text; empty for the special cases below
    const char* why;     // in the report line; empty: taken as what it names
  };
  const Case cases[] = {
      {"inside.txt", "a.txt", ""},
      {"Linked", "../D/Real", ""},
      {"out.txt", at("outside/secret.txt"), "which leads off the medium"},
      {"up.txt", "../../../outside/secret.txt", "which leads off the medium"},
      {"gone.txt", "missing.txt", "which leads nowhere"},
      {"again", "..", "which loops"},
      {"zero.bin", "/dev/zero", "which leads off the medium"},
  };
  for (const Case& c : cases)
    ASSERT_EQ(0, ::symlink(c.target.c_str(), at(std::string("src/Apps/D/") + c.name).c_str())) << c.name;
  ASSERT_EQ(0, ::mkfifo(at("src/Apps/D/pipe.dat").c_str(), 0644));
  file("src/Apps/D/back\\slash.txt", 0, "b");
  ASSERT_EQ(0, ::symlink(at("outside/private").c_str(), at("src/Apps/Private").c_str()));

  EXPECT_EQ(RootTreeOperations::kNotInstalled, tree_.hCheckFolder(u"Apps\\D\\"));
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\D\\*.*", true));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(RootTreeOperations::kInstalled, tree_.hCheckFolder(u"Apps\\D\\"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copied = "dst/Apps/D/" + std::string(c.name);
    if (std::string(c.why).empty()) {
      EXPECT_FALSE(std::filesystem::is_symlink(at(copied)));
      EXPECT_TRUE(exists(copied));
    } else {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(at(copied))));
      EXPECT_TRUE(
          reported(tree_.report(), std::string("D\\") + c.name + ": a symbolic link to \"" + c.target, c.why))
          << lines(tree_.report());
    }
  }
  EXPECT_EQ("a", readFile(at("dst/Apps/D/inside.txt")));
  EXPECT_EQ("r", readFile(at("dst/Apps/D/Linked/r.txt")));
  EXPECT_EQ("r", readFile(at("dst/Apps/D/Real/r.txt")));
  EXPECT_FALSE(exists("dst/Apps/D/pipe.dat"));
  EXPECT_TRUE(
      reported(tree_.report(), "D\\pipe.dat", "a FIFO, socket or device node, which is never opened"));
  EXPECT_FALSE(exists("dst/Apps/D/back\\slash.txt"));
  EXPECT_TRUE(reported(tree_.report(), "back\\slash.txt", "which the target cannot hold"));
  // Each once, though the check, the copy and the second check all listed them.
  EXPECT_EQ(tree_.report().size(), std::size(cases) - 2 + 2);

  // An item folder that is a link off the medium is not in the source at all.
  EXPECT_EQ(RootTreeOperations::kNotInSource, tree_.hCheckFolder(u"Apps\\Private\\"));
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\Private\\*.*", true));
  EXPECT_FALSE(exists("dst/Apps/Private"));
  EXPECT_TRUE(
      reported(tree_.report(), "Apps\\Private\\: Apps/Private: a symbolic link to", "off the medium"));
  EXPECT_EQ("secret", readFile(at("outside/secret.txt")));
}

// A link where a folder or a file of the target belongs is never followed. A link in a file's
// place is replaced by the copy (the rename replaces the link, never what it names) and left by
// the removal; a link in a folder's place is passed over with every file below it. Each is one
// line of the report, no error box, and the run goes on with the other files.
TEST_F(InstallerTree, TargetLinksAreNeverFollowed) {
  file("src/Apps/D/a.txt", 10, "new a");
  file("src/Apps/D/b.txt", 10, "new b");
  file("src/Apps/E/e.txt", 10, "new e");
  file("elsewhere/D/a.txt", 0, "elsewhere's a");
  file("elsewhere/x.txt", 0, "elsewhere's x");
  ASSERT_EQ(0, ::symlink(at("elsewhere").c_str(), at("dst/Apps").c_str()));

  EXPECT_EQ(RootTreeOperations::kNotInstalled, tree_.hCheckFolder(u"Apps\\D\\"));
  EXPECT_TRUE(tree_.hFilesCopy(u"Apps\\D\\*.*", true));
  EXPECT_TRUE(tree_.hFilesRemove(u"Apps\\D\\*.*", true));
  EXPECT_TRUE(boxes_.empty()) << toUtf8(boxes_[0].text);
  EXPECT_TRUE(reported(tree_.report(),
                       toUtf8(roots_.target) + "Apps\\: a symbolic link where a folder belongs",
                       "nothing below it is installed"))
      << lines(tree_.report());
  EXPECT_TRUE(reported(tree_.report(),
                       toUtf8(roots_.target) + "Apps\\: a symbolic link where a folder belongs",
                       "nothing below it is removed"));
  EXPECT_EQ(2u, tree_.report().size());  // one line for the folder, not one per file
  EXPECT_EQ("elsewhere's a", readFile(at("elsewhere/D/a.txt")));
  EXPECT_TRUE(std::filesystem::is_symlink(at("dst/Apps")));
  EXPECT_FALSE(exists("elsewhere/D/b.txt"));

  // A file of the target that is a link: the copy puts the file in its place.
  std::filesystem::remove(at("dst/Apps"));
  std::filesystem::create_directories(at("dst/Apps/D"));
  ASSERT_EQ(0, ::symlink(at("elsewhere/x.txt").c_str(), at("dst/Apps/D/a.txt").c_str()));
  EXPECT_EQ(RootTreeOperations::kNotInstalled, tree_.hCheckFolder(u"Apps\\D\\"));  // the link is no copy
  EXPECT_TRUE(tree_.hFilesCopy(u"Apps\\D\\*.*", true));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(std::filesystem::is_symlink(at("dst/Apps/D/a.txt")));
  EXPECT_EQ("new a", readFile(at("dst/Apps/D/a.txt")));
  EXPECT_EQ("new b", readFile(at("dst/Apps/D/b.txt")));
  EXPECT_EQ("elsewhere's x", readFile(at("elsewhere/x.txt")));
  EXPECT_TRUE(reported(tree_.report(),
                       "replaced the symbolic link " + toUtf8(roots_.target) + "Apps\\D\\a.txt",
                       "what it named is unchanged"));
  EXPECT_EQ(RootTreeOperations::kInstalled, tree_.hCheckFolder(u"Apps\\D\\"));
  EXPECT_EQ(names("dst/Apps/D"), (std::vector<std::string>{"a.txt", "b.txt"}));

  // The removal leaves a link in a file's place, names it, and removes the rest.
  std::filesystem::remove(at("dst/Apps/D/a.txt"));
  ASSERT_EQ(0, ::symlink(at("elsewhere/x.txt").c_str(), at("dst/Apps/D/a.txt").c_str()));
  EXPECT_TRUE(tree_.hFilesRemove(u"Apps\\D\\*.*", true));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(exists("dst/Apps/D/b.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(at("dst/Apps/D/a.txt")));
  EXPECT_TRUE(reported(tree_.report(), toUtf8(roots_.target) + "Apps\\D\\a.txt: a symbolic link stands",
                       "which the installer neither follows nor removes"));
  EXPECT_EQ("elsewhere's x", readFile(at("elsewhere/x.txt")));
}

// A name is its bytes: names that are no UTF-8 (Latin-1, CP1252, mixed with UTF-8, up to the
// 255-byte limit) each arrive under their own name with their own bytes, a file of the target
// that the medium does not have is never written or removed, and a second look finds all in place.
TEST_F(InstallerTree, NamesThatAreNoUtf8NeverStandForAnother) {
  const std::string longName = "L" + std::string(248, '\xe4') + "-\xfc.txt";  // 255 bytes
  ASSERT_EQ(255u, longName.size());
  struct Case {
    const char* what;
    std::string medium;  // below Apps/N, with the bytes "medium " + name
    std::string target;  // a user's file that lies there already; empty: none
  };
  const Case cases[] = {
      {"Latin-1 beside the user's Latin-1", "Daten-\xfc.txt", "Daten-\xe4.txt"},
      {"two Latin-1 names", "Bericht-\xe4.txt", ""},
      {"", "Bericht-\xfc.txt", ""},
      {"the UTF-8 spelling beside the Latin-1 one", "Bericht-\xc3\xa4.txt", ""},
      {"Latin-1 folders", "Ordn\xe4r/x.txt", "Ordn\xfcr/x.txt"},
      {"CP1252", "Preis-\x80.txt", "Preis-\x9f.txt"},
      {"UTF-8 and Latin-1 in one name", "M\xc3\xa4-\xe4.txt", "M\xc3\xa4-\xc3\xa4.txt"},
      {"a cut UTF-8 sequence", "Cut-\xc3.txt", "Cut-\xc3\xa4.txt"},
      {"255 bytes", longName, "L" + std::string(248, '\xe4') + "-\xe4.txt"},
  };
  for (const Case& c : cases) {
    file("src/Apps/N/" + c.medium, 10, "medium " + c.medium);
    if (!c.target.empty()) file("dst/Apps/N/" + c.target, 0, "user's " + c.target);
  }
  EXPECT_EQ(RootTreeOperations::kUpdatePossible, tree_.hCheckFolder(u"Apps\\N\\"));
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\N\\*.*", true));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(tree_.report().empty()) << lines(tree_.report());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    EXPECT_EQ("medium " + c.medium, readFile(at("dst/Apps/N/" + c.medium)));
    if (!c.target.empty()) {
      EXPECT_EQ("user's " + c.target, readFile(at("dst/Apps/N/" + c.target)));
    }
  }
  EXPECT_EQ(RootTreeOperations::kInstalled, tree_.hCheckFolder(u"Apps\\N\\"));

  // The removal takes the medium's names only.
  ASSERT_TRUE(tree_.hFilesRemove(u"Apps\\N\\*.*", true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    EXPECT_FALSE(exists("dst/Apps/N/" + c.medium));
    if (!c.target.empty()) {
      EXPECT_EQ("user's " + c.target, readFile(at("dst/Apps/N/" + c.target)));
    }
  }
}

// Application folders and roots whose names are no UTF-8 are items of their own.
TEST_F(InstallerTree, ItemsAndRootsThatAreNoUtf8) {
  file("src-\xe4/Apps/Notizen-\xfc/a.txt", 10, "medium's");
  file("dst-\xe4/Apps/Notizen-\xe4/a.txt", 0, "user's");
  roots_.source = win("src-\xe4");
  roots_.target = win("dst-\xe4");
  const Text item = fromUtf8("Apps\\Notizen-\xfc\\");
  EXPECT_EQ(RootTreeOperations::kNotInstalled, tree_.hCheckFolder(item));
  EXPECT_EQ(RootTreeOperations::kNotInSource, tree_.hCheckFolder(fromUtf8("Apps\\Notizen-\xe4\\")));
  ASSERT_TRUE(tree_.hFilesCopy(item + u"*.*", true));
  EXPECT_EQ("medium's", readFile(at("dst-\xe4/Apps/Notizen-\xfc/a.txt")));
  EXPECT_EQ("user's", readFile(at("dst-\xe4/Apps/Notizen-\xe4/a.txt")));
  EXPECT_EQ(RootTreeOperations::kInstalled, tree_.hCheckFolder(item));
  EXPECT_TRUE(names("dst").empty());
}

// Of names on the medium that differ only in letter case one is installed: the one the pattern
// spells exactly, else the first in byte order; each other is named with the one it clashes with,
// whatever order the folder lists them in and however often it is listed.
TEST_F(InstallerTree, TwinsInLetterCaseInstallOneAndNameTheOthers) {
  file("src/Apps/D/a.txt", 20, "small a, newer");
  file("src/Apps/D/A.TXT", 10, "capital A");
  file("src/Apps/D/Foo/x.txt", 10, "Foo's x");
  file("src/Apps/D/FOO/y.txt", 10, "FOO's y");
  file("src/Apps/D/b.txt", 10, "small b");
  file("src/Apps/D/B.TXT", 10, "capital B");
  file("src/Apps/D/_x/n.txt", 10, "filtered");
  file("src/Apps/D/_X/n.txt", 10, "filtered");
  file("src/Apps/Kal/k.txt", 10, "Kal");
  file("src/Apps/KAL/k.txt", 10, "KAL");

  EXPECT_EQ(RootTreeOperations::kNotInstalled, tree_.hCheckFolder(u"Apps\\D\\"));
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\D\\*.*", true));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(names("dst/Apps/D"), (std::vector<std::string>{"A.TXT", "B.TXT", "FOO"}));
  EXPECT_EQ("capital A", readFile(at("dst/Apps/D/A.TXT")));
  EXPECT_EQ("capital B", readFile(at("dst/Apps/D/B.TXT")));
  EXPECT_EQ(names("dst/Apps/D/FOO"), (std::vector<std::string>{"y.txt"}));
  const std::string d = toUtf8(roots_.source) + "Apps\\D\\";
  const std::string why = " only in letter case, which the target does not tell apart; that one is installed";
  EXPECT_TRUE(reported(tree_.report(), "passed over " + d + "a.txt: differs from " + d + "A.TXT", why))
      << lines(tree_.report());
  EXPECT_TRUE(reported(tree_.report(), "passed over " + d + "b.txt: differs from " + d + "B.TXT", why));
  EXPECT_TRUE(reported(tree_.report(), "passed over " + d + "Foo\\: differs from " + d + "FOO\\", why));
  EXPECT_EQ(3u, tree_.report().size());  // the filtered "_x" twins are no line
  EXPECT_EQ(RootTreeOperations::kInstalled, tree_.hCheckFolder(u"Apps\\D\\"));
  EXPECT_EQ(3u, tree_.report().size());

  // A twin the target holds already under exactly its name is the one taken, in the comparison
  // and in the copy, so the other's bytes never go in under its name.
  file("src/Apps/T/c.txt", 20, "small c");
  file("src/Apps/T/C.TXT", 30, "capital C, newer");
  file("dst/Apps/T/c.txt", 20, "small c");
  const std::string t = toUtf8(roots_.source) + "Apps\\T\\";
  EXPECT_EQ(RootTreeOperations::kInstalled, tree_.hCheckFolder(u"Apps\\T\\"));
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\T\\*.*", true));
  EXPECT_EQ(names("dst/Apps/T"), std::vector<std::string>{"c.txt"});
  EXPECT_EQ("small c", readFile(at("dst/Apps/T/c.txt")));
  EXPECT_TRUE(reported(tree_.report(), "passed over " + t + "C.TXT: differs from " + t + "c.txt", why));

  // A pattern that spells a name exactly takes that one.
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\D\\b.txt", false));
  EXPECT_TRUE(reported(tree_.report(), "passed over " + d + "B.TXT: differs from " + d + "b.txt", why));

  // An item folder beside its twin: the item's exact spelling is installed, the twin is named.
  EXPECT_EQ(RootTreeOperations::kNotInstalled, tree_.hCheckFolder(u"Apps\\Kal\\"));
  ASSERT_TRUE(tree_.hFilesCopy(u"Apps\\Kal\\*.*", true));
  EXPECT_EQ("Kal", readFile(at("dst/Apps/Kal/k.txt")));
  EXPECT_FALSE(exists("dst/Apps/KAL"));
  const std::string apps = toUtf8(roots_.source) + "Apps\\";
  EXPECT_TRUE(reported(tree_.report(), "passed over " + apps + "KAL\\: differs from " + apps + "Kal\\", why))
      << lines(tree_.report());
}

// Copies keep the medium's permission bits less what the umask takes away, and new folders get
// their counterpart's; a file or folder only the owner may use stays so.
TEST_F(InstallerTree, ModesComeFromTheMediumLessTheUmask) {
  file("src/Apps/D/Private/key.txt", 0, "k");
  file("src/Apps/D/open.txt", 0, "o");
  file("src/Apps/D/tool.exe", 0, "t");
  ASSERT_EQ(0, ::chmod(at("src/Apps/D/Private/key.txt").c_str(), 0600));
  ASSERT_EQ(0, ::chmod(at("src/Apps/D/open.txt").c_str(), 0666));
  ASSERT_EQ(0, ::chmod(at("src/Apps/D/tool.exe").c_str(), 04755));
  ASSERT_EQ(0, ::chmod(at("src/Apps/D/Private").c_str(), 0700));
  ASSERT_EQ(0, ::chmod(at("src/Apps/D").c_str(), 0777));
  const mode_t before = ::umask(027);
  RootTreeOperations tree(roots_, [] {});
  ::umask(before);
  ASSERT_TRUE(tree.hFilesCopy(u"Apps\\D\\*.*", true));
  EXPECT_EQ(0600u, statOf("dst/Apps/D/Private/key.txt").st_mode & 07777);
  EXPECT_EQ(0640u, statOf("dst/Apps/D/open.txt").st_mode & 07777);
  EXPECT_EQ(0750u, statOf("dst/Apps/D/tool.exe").st_mode & 07777);  // never set-user-id
  EXPECT_EQ(0700u, statOf("dst/Apps/D/Private").st_mode & 07777);
  EXPECT_EQ(0750u, statOf("dst/Apps/D").st_mode & 07777);
}

// Every error box of the copy and the removal that a retry answer repeats, closed without a
// button (a dialog script with no line left): the operation ends at once, after one box.
TEST_F(InstallerTree, EveryRetryBoxClosedWithoutAButtonEndsTheOperation) {
  vix::testing::EnvironmentScope environment;
  enum class Operation { copy, removal, oneFile };
  const Text oneTarget = win("dst") + u"a.txt";
  const struct {
    const char* name;
    std::function<void()> prepare;
    Operation operation;
    Text oneSource = {};  // for one file
  } rows[] = {
      {"copy: the roots lie inside each other",
       [&] {
         std::filesystem::create_symlink(at("src"), at("link"));
         roots_.target = win("link");
       },
       Operation::copy},
      {"copy: a source folder cannot be listed", [&] { io_.failListing = at("src/Apps/D/Sub"); },
       Operation::copy},
      {"copy: the target root cannot be made",
       [&] {
         file("blocker");
         roots_.target = win("blocker") + u"Suite\\";
       },
       Operation::copy},
      {"copy: a write fails", [&] { io_.failWriteAt = 1; }, Operation::copy},
      {"removal: the roots lie inside each other",
       [&] {
         std::filesystem::create_symlink(at("src"), at("link"));
         roots_.target = win("link");
       },
       Operation::removal},
      {"removal: a source folder cannot be listed", [&] { io_.failListing = at("src/Apps/D/Sub"); },
       Operation::removal},
      {"removal: a file cannot be removed",
       [&] {
         file("dst/Apps/D/a.txt");
         io_.failUnlinks = 1;
       },
       Operation::removal},
      {"one file: a write fails", [&] { io_.failWriteAt = 1; }, Operation::oneFile,
       win("src") + u"Apps\\D\\a.txt"},
      {"one file: a name on a drive that is not mapped", [&] { environment.unset("VIX_DRIVES"); },
       Operation::oneFile, u"Q:\\Morvane\\a.txt"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(at("dst"));
    std::filesystem::remove_all(at("link"));
    std::filesystem::create_directories(at("dst"));
    file("src/Apps/D/a.txt", 10);
    file("src/Apps/D/Sub/b.txt", 10);
    roots_.target = win("dst");
    io_ = FaultyIO();
    row.prepare();
    boxes_.clear();
    answers_ = {0, 0, 0};
    bool done = true;
    switch (row.operation) {
      case Operation::copy:
        done = tree_.hFilesCopy(u"Apps\\D\\*.*", true);
        break;
      case Operation::removal:
        done = tree_.hFilesRemove(u"Apps\\D\\*.*", true);
        break;
      case Operation::oneFile:
        done = tree_.hCopyFile(row.oneSource, oneTarget);
        break;
    }
    EXPECT_FALSE(done);
    ASSERT_EQ(1u, boxes_.size());
    // Each names what it was doing, also before the first file.
    EXPECT_EQ(Text::npos, boxes_[0].text.find(u"''")) << toUtf8(boxes_[0].text);
  }
}

namespace {

// Runs pBody in a child as an ordinary user: root, whom no mode keeps from writing, hands the
// scratch tree to the user nobody and becomes that user in the child. The body's exit code,
// -1 when it did not end within a minute.
int asOrdinaryUser(const std::string& pTree, const std::function<int()>& pBody) {
  constexpr uid_t kNobody = 65534;
  const bool root = ::geteuid() == 0;
  if (root) {
    if (::lchown(pTree.c_str(), kNobody, kNobody) != 0) return -1;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pTree)) {
      if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return -1;
    }
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(126);
    int rc = 125;
    try {
      rc = pBody();
    } catch (...) {
      // The forked child never unwinds into the test runner's frames: it ends here.
    }
    ::_exit(rc);
  }
  return vix::testing::waitBounded(pid, std::chrono::minutes(1));
}

// Gives every folder below pTree its owner's rights again, so that the scratch tree can go.
void openUp(const std::string& pTree) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(pTree)) {
    if (entry.is_directory() && !entry.is_symlink()) ::chmod(entry.path().c_str(), 0755);
  }
}

}  // namespace

// A medium with read-only folders (a CD) installs for a user whom modes bind: each folder is
// writable while it is filled and gets its counterpart's mode, less the umask, once its
// content is in place. A target whose folders an earlier run left read-only is written too,
// and they keep their modes.
TEST_F(InstallerTree, AMediumWithReadOnlyFoldersInstallsForAnyUser) {
  const mode_t mask = os::processUmask();
  const mode_t closed = 0555 & ~mask;
  const struct {
    const char* name;
    std::function<void()> target;    // what the target holds before
    bool remove;                     // the removal instead of the copy
    std::vector<std::string> after;  // the target's files afterwards
  } rows[] = {
      {"an empty target", [] {}, false, {"Apps/D/Bin/b.txt", "Apps/D/a.txt"}},
      {"an Apps folder an earlier run left read-only and empty",
       [&] {
         std::filesystem::create_directories(at("dst/Apps"));
         ::chmod(at("dst/Apps").c_str(), 0555);
       },
       false,
       {"Apps/D/Bin/b.txt", "Apps/D/a.txt"}},
      {"an update into read-only folders",
       [&] {
         file("dst/Apps/D/a.txt", -100, "old");
         std::filesystem::create_directories(at("dst/Apps/D/Bin"));
         for (const char* folder : {"dst/Apps/D/Bin", "dst/Apps/D", "dst/Apps"})
           ::chmod(at(folder).c_str(), 0555);
       },
       false,
       {"Apps/D/Bin/b.txt", "Apps/D/a.txt"}},
      {"a removal from read-only folders",
       [&] {
         file("dst/Apps/D/a.txt");
         file("dst/Apps/D/Bin/b.txt");
         file("dst/Apps/D/Bin/kept.txt");
         for (const char* folder : {"dst/Apps/D/Bin", "dst/Apps/D", "dst/Apps"})
           ::chmod(at(folder).c_str(), 0555);
       },
       true,
       {"Apps/D/Bin/kept.txt"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    openUp(folder_.path());
    std::filesystem::remove_all(at("src"));
    std::filesystem::remove_all(at("dst"));
    std::filesystem::create_directories(at("dst"));
    file("src/Apps/D/a.txt", 10, "new a");
    file("src/Apps/D/Bin/b.txt", 10, "new b");
    for (const char* name : {"src/Apps/D/a.txt", "src/Apps/D/Bin/b.txt"}) ::chmod(at(name).c_str(), 0444);
    for (const char* folder : {"src/Apps/D/Bin", "src/Apps/D", "src/Apps"}) ::chmod(at(folder).c_str(), 0555);
    row.target();
    ASSERT_EQ(0, ::chmod(folder_.path().c_str(), 0755));
    const int rc = asOrdinaryUser(folder_.path(), [&] {
      RootTreeOperations tree(roots_, [] {});
      return (row.remove ? tree.hFilesRemove(u"Apps\\D\\*.*", true) : tree.hFilesCopy(u"Apps\\D\\*.*", true))
                 ? 0
                 : 1;
    });
    EXPECT_EQ(0, rc);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(at("dst"))) {
      if (entry.is_regular_file())
        files.push_back(std::filesystem::relative(entry.path(), at("dst")).string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(row.after, files);
    if (!row.remove) {
      EXPECT_EQ("new a", readFile(at("dst/Apps/D/a.txt")));
    }
    for (const char* folder : {"dst/Apps", "dst/Apps/D", "dst/Apps/D/Bin"}) {
      EXPECT_EQ(closed, statOf(folder).st_mode & 07777) << folder;
    }
  }
  openUp(folder_.path());
}
