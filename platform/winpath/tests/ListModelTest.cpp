/*
 * Exercises the drive, folder and file list models on a scratch tree that is made the current
 * folder, with VIX_DRIVES mapping D: onto its stick folder. Paths go in as Windows text and come
 * back spelled as the file system spells them. Each model calls its onChange callback only when
 * its path, drive or pattern actually changes. A failed set call raises a numbered error and keeps
 * the previous state. SetUp and TearDown save and restore the current folder and VIX_DRIVES around
 * each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/runtime/Error.h"
#include "platform/winpath/DriveListModel.h"
#include "platform/winpath/FileListModel.h"
#include "platform/winpath/FolderListModel.h"
#include "platform/winpath/WinPath.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::winpath;
using vix::testing::errorNumberOf;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// A small tree that is the current folder, with D: mapped onto its "stick" folder.
class ListTree : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    if (const char* old = getenv("VIX_DRIVES")) oldDrives_ = old;
    // The files mix letter cases and include a dot file, a name without an extension and a
    // non-ASCII name, for the pattern tests.
    for (const char* f : {"Briefe/Brief1.TXT", "Briefe/brief2.txt", "Briefe/Notiz.doc",
                          "Briefe/.versteckt.txt", "Briefe/Ohne", "Briefe/Älter.txt", "stick/Daten/a.dat"}) {
      touch(f);
    }
    for (const char* d : {"Briefe/alt", "Briefe/Neu", "Briefe/.git", "Briefe/Zeug"})
      fs::create_directories(at(d));
    setenv("VIX_DRIVES", ("D:=" + at("stick")).c_str(), 1);
    // The current folder is switched only after the tree exists, so the models' relative paths
    // start from root_.
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    if (oldDrives_) {
      setenv("VIX_DRIVES", oldDrives_->c_str(), 1);
    } else {
      unsetenv("VIX_DRIVES");
    }
  }
  void touch(const std::string& relative) {
    fs::create_directories(fs::path(at(relative)).parent_path());
    std::ofstream(at(relative)) << "x";
  }
  std::string at(const std::string& relative) const { return root_ + "/" + relative; }
  // Gives the expected Windows spelling of a path under root_, or of root_ itself when relative is
  // empty.
  Text win(const std::string& relative = "") const {
    return toWindows(relative.empty() ? root_ : at(relative));
  }

  ScratchFolder scratch_{"listmodel"};
  const std::string root_ = scratch_.path();
  fs::path oldCwd_;
  std::optional<std::string> oldDrives_;
};

std::vector<Text> namesOf(const std::vector<FolderRow>& rows) {
  std::vector<Text> names;
  for (const FolderRow& row : rows) names.push_back(row.name);
  return names;
}

}  // namespace

TEST_F(ListTree, DrivesAreTheMappedLettersWithTheirVolumes) {
  const DriveListModel drives;
  // Two drives: D: from VIX_DRIVES and Z:, on which the current folder lies. The D: caption is the
  // lower-case letter followed by the volume name in brackets, where the volume name is the last
  // part of the folder: /srv/c gives c.
  ASSERT_EQ(drives.entries().size(), 2u);
  EXPECT_EQ(drives.entries()[0].caption(), u"d: [stick]");
  EXPECT_EQ(drives.entries()[1].letter, u'Z');
  EXPECT_EQ(drives.driveLetter(), u"Z:");  // the current folder lies on Z:
  EXPECT_EQ(volumeName("/srv/c"), u"c");
}

TEST_F(ListTree, ChoosingADriveTellsOnlyOfChanges) {
  DriveListModel drives;
  int changes = 0;
  drives.onChange([&] { ++changes; });
  drives.setDrive(u"d:");
  EXPECT_EQ(drives.driveLetter(), u"D:");
  drives.setDrive(u"D:\\Daten");
  drives.setDrive(u"d: [stick]");
  // setDrive accepts a letter in either case, a path on the drive or a full caption, and uses the
  // letter alone. The three calls all name D:, so only the first one counts as a change.
  EXPECT_EQ(changes, 1);
  // Empty text, a letter without a colon, an unlisted letter and names that are no letter raise 68
  // and keep D:.
  for (const char16_t* bad : {u"", u"D", u"C:", u"foo:", u"1:"}) {
    EXPECT_EQ(errorNumberOf([&] { drives.setDrive(bad); }), 68) << toUtf8(bad);
  }
  EXPECT_EQ(drives.driveLetter(), u"D:");
}

TEST_F(ListTree, FolderListShowsAncestorsThenVisibleSubfoldersInOrder) {
  FolderListModel folders;
  EXPECT_EQ(folders.path(), win());
  folders.setPath(u"briefe");
  EXPECT_EQ(folders.path(), win("Briefe"));  // spelled as the file system spells it
  const std::vector<FolderRow>& rows = folders.rows();
  const int open = folders.openRow();
  // Rows run from the drive root down through the ancestors to the open folder, then list its
  // subfolders sorted without regard to case, with dot folders left out: alt, Neu, Zeug, and no
  // .git.
  EXPECT_EQ(rows[0].name, u"Z:\\");
  EXPECT_EQ(rows[open].name, u"Briefe");
  EXPECT_TRUE(rows[open].open);
  const std::vector<Text> all = namesOf(rows);
  const std::vector<Text> below(all.begin() + open + 1, all.end());
  EXPECT_EQ(below, (std::vector<Text>{u"alt", u"Neu", u"Zeug"}));
  EXPECT_EQ(rows[open + 1].path, win("Briefe/alt"));
  EXPECT_EQ(rows[open + 1].depth, rows[open].depth + 1);
  EXPECT_EQ(folders.selectedRow(), open);
}

TEST_F(ListTree, FolderListOpensOnlyReadableFoldersAndTellsOfChanges) {
  FolderListModel folders;
  int changes = 0;
  folders.onChange([&] { ++changes; });
  const Text before = folders.path();
  // A missing folder, a file and an unmapped drive each raise 76 and change nothing. An empty path
  // or the current folder is no change, so the counter stays 0.
  for (const char16_t* bad : {u"fehlt", u"Briefe\\Notiz.doc", u"Q:\\"}) {
    EXPECT_EQ(errorNumberOf([&] { folders.setPath(bad); }), 76) << toUtf8(bad);
  }
  folders.setPath(u"");  // keeps the folder
  folders.setPath(win());
  EXPECT_EQ(folders.path(), before);
  EXPECT_EQ(changes, 0);

  folders.setPath(u"D:");
  EXPECT_EQ(folders.path(), u"D:\\");
  EXPECT_EQ(namesOf(folders.rows()), (std::vector<Text>{u"D:\\", u"Daten"}));
  folders.setSelectedRow(1);
  EXPECT_EQ(folders.path(), u"D:\\");  // selected is not opened
  folders.openSelected();
  EXPECT_EQ(folders.path(), u"D:\\Daten");
  folders.setPath(u"D:\\..\\..");  // never above the drive's folder
  EXPECT_EQ(folders.path(), u"D:\\");
  // The three changes are D:, opening Daten, and the climb back to D:; selecting a row is not
  // counted.
  EXPECT_EQ(changes, 3);
  // Only two rows are shown here, so row 5 is out of range and raises 5.
  EXPECT_EQ(errorNumberOf([&] { folders.setSelectedRow(5); }), 5);
}

TEST_F(ListTree, FolderListReadsNewSubfoldersOnRefresh) {
  FolderListModel folders;
  folders.setPath(u"D:\\");
  fs::create_directories(at("stick/Neuer Ordner"));
  // Rows are read once per path, so a folder made later appears only after refresh.
  EXPECT_EQ(folders.rows().size(), 2u);
  folders.refresh();
  EXPECT_EQ(namesOf(folders.rows()), (std::vector<Text>{u"D:\\", u"Daten", u"Neuer Ordner"}));
}

TEST_F(ListTree, FileListMatchesItsPatternsWithoutRegardToCase) {
  FileListModel files;
  files.setPath(u"BRIEFE");
  EXPECT_EQ(files.path(), win("Briefe"));
  struct Case {
    const char* pattern;
    std::vector<Text> names;
  };
  // Patterns are split at ';', with blanks trimmed. They match without regard to case, even Ä
  // against ä; ? stands for one character, and *. matches names without an extension. An empty
  // pattern or a lone ';' matches nothing, and pattern() returns the text as it was set.
  const Case cases[] = {
      {"*.*", {u"Brief1.TXT", u"brief2.txt", u"Notiz.doc", u"Ohne", T("Älter.txt")}},
      {"*.txt", {u"Brief1.TXT", u"brief2.txt", T("Älter.txt")}},
      {"BRIEF?.TXT", {u"Brief1.TXT", u"brief2.txt"}},
      {"*.doc; *.", {u"Notiz.doc", u"Ohne"}},
      {"ä*", {T("Älter.txt")}},
      {"*.versteckt*", {}},  // hidden files stay hidden whatever the pattern
      {"alt", {}},           // folders are no files
      {"", {}},
      {";", {}},
  };
  for (const Case& c : cases) {
    files.setPattern(T(c.pattern));
    EXPECT_EQ(files.names(), c.names) << c.pattern;
    EXPECT_EQ(files.pattern(), T(c.pattern));
  }
}

TEST_F(ListTree, FileListKeepsItsFolderWhenANewOneCannotBeRead) {
  FileListModel files;
  int changes = 0;
  files.onChange([&] { ++changes; });
  files.setPath(u"Briefe");
  files.setSelectedRow(1);
  EXPECT_EQ(files.selectedName(), u"brief2.txt");
  // A failed setPath keeps both the folder and the selected file.
  EXPECT_EQ(errorNumberOf([&] { files.setPath(u"Briefe\\fehlt"); }), 76);
  EXPECT_EQ(files.path(), win("Briefe"));
  EXPECT_EQ(files.selectedName(), u"brief2.txt");
  files.setPattern(u"*.doc");
  // A new pattern that rebuilds the list clears the selection.
  EXPECT_EQ(files.selectedName(), u"");
  EXPECT_EQ(errorNumberOf([&] { files.setSelectedRow(1); }), 5);
  // The two changes are setPath and setPattern; selecting a row and the failed setPath are not
  // counted.
  EXPECT_EQ(changes, 2);
}
