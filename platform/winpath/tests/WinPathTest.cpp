/*
 * Tests the conversion between Windows-form paths (UTF-16 Text) and native paths in both
 * directions, along with joinPath, acceptPath, DriveMap parsing and the sorted folder listing. The
 * WinPathTree fixture builds a scratch tree and makes it the current folder, so relative paths and
 * the root-mapped Z: drive resolve inside it. Files created with touch give the lookups real names
 * to match regardless of case. Names that do not exist keep the case they were given. Failures are
 * compared by error number through errorNumberOf.
 */
#include "platform/winpath/WinPath.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/Error.h"
#include "platform/winpath/FolderListing.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::winpath;
using vix::testing::errorNumberOf;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// A scratch tree that is also the current folder while a test runs.
class WinPathTree : public ::testing::Test {
 protected:
  // Saves the current folder so TearDown can restore it, even for tests that move into another
  // folder.
  void SetUp() override {
    oldCwd_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override { fs::current_path(oldCwd_); }
  // Creates any missing parent folders, then writes a one-byte file. The ofstream is a temporary,
  // so the file is closed before the statement ends.
  void touch(const std::string& relative) {
    fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
    std::ofstream(root_ + "/" + relative) << "x";
  }
  // Builds expected native paths with "/" between names; a trailing "/" in relative is kept, as
  // the results keep a trailing separator.
  std::string at(const std::string& relative) const { return root_ + "/" + relative; }

  ScratchFolder scratch_{"winpath"};
  // Declared after scratch_, so scratch_ is already constructed when path() is read; swapping the
  // two members would read an unconstructed object.
  const std::string root_ = scratch_.path();
  fs::path oldCwd_;
};

}  // namespace

TEST_F(WinPathTree, NamesAreFoundWithoutRegardToCase) {
  touch("VixRoot.inf");
  touch("Apps/Starter/Bin/VixStarter.exe");
  // Non-ASCII names check that case folding goes beyond ASCII.
  touch("Grüße Ordner/Datei Ä.txt");
  // Two names equal but for case, for the exact-match and ambiguity cases below.
  touch("Twins/a.txt");
  touch("Twins/A.TXT");
  const DriveMap drives;
  struct Case {
    const char16_t* windows;
    std::string native;
  };
  // Each existing component is replaced by its real spelling, and either separator is accepted.
  // For example "apps/STARTER/bin/vixstarter.EXE" walks Apps, Starter and Bin, then
  // VixStarter.exe. Components after the first missing one stay as written.
  const Case cases[] = {
      {u"VixRoot.Inf", at("VixRoot.inf")},
      {u"APPS\\Starter\\bin\\", at("Apps/Starter/Bin/")},
      {u"apps/STARTER/bin/vixstarter.EXE", at("Apps/Starter/Bin/VixStarter.exe")},
      {u"GRÜSSE ORDNER", at("GRÜSSE ORDNER")},  // ß has no upper case of one character: no match
      {u"grüße ordner\\datei ä.TXT", at("Grüße Ordner/Datei Ä.txt")},
      {u"Twins\\a.txt", at("Twins/a.txt")},  // the exact name wins
      {u"Twins\\A.TXT", at("Twins/A.TXT")},
      {u"Twins\\A.txt", at("Twins/A.txt")},            // two names match: neither is taken
      {u"apps\\NewName.TXT", at("Apps/NewName.TXT")},  // a new name keeps its case
      {u"apps\\Missing\\starter", at("Apps/Missing/starter")},
  };
  // The failure message prints the Windows input as UTF-8, so it shows which case failed.
  for (const Case& c : cases) EXPECT_EQ(toNative(c.windows, drives), c.native) << toUtf8(c.windows);
}

TEST_F(WinPathTree, DotsDrivesAndTheCurrentFolder) {
  touch("Apps/Starter/Bin/x");
  const DriveMap drives;
  // The scratch tree as a Windows path on Z:, later spliced into inputs.
  const Text here = toWindows(root_, drives);  // Z:\tmp\winpath-...
  // Stops the test if the path is not on Z:, because the cases below cut the drive off by
  // position.
  ASSERT_EQ(here.substr(0, 3), u"Z:\\");
  // Without a DriveMap argument the current folder comes out in the same form as with the default
  // map.
  EXPECT_EQ(currentFolder(), toWindows(root_));
  struct Case {
    Text windows;
    std::string native;
  };
  // The same path with a lower-case drive letter.
  const Text hereOnLowerZ = Text(1, u'z') + here.substr(1);
  // ".." is resolved by name: "Apps\Starter\..\..\apps" climbs back to the root and then finds
  // Apps. "Z:apps" needs the current folder on Z:. substr(2) drops "Z:", leaving a path rooted on
  // the current drive. The native form is also looked up without regard to case.
  const Case cases[] = {
      {u"Apps\\Starter\\..\\..\\apps", at("Apps")},
      {u".\\Apps\\.\\starter\\", at("Apps/Starter/")},
      {u"Apps\\..", root_},
      {u"Z:\\..\\..\\tmp", "/tmp"},  // ".." stops at the drive's folder
      {u"Z:\\", "/"},
      {hereOnLowerZ + u"\\APPS", at("Apps")},
      {u"Z:apps", at("Apps")},                   // relative to the current folder on its own drive
      {here.substr(2) + u"\\apps", at("Apps")},  // "\..." is on the current drive
      {fromUtf8(root_) + u"/APPS/starter", at("Apps/Starter")},  // native value
  };
  for (const Case& c : cases) EXPECT_EQ(toNative(c.windows, drives), c.native) << toUtf8(c.windows);
}

TEST_F(WinPathTree, MappedDrivesAndTheWayBack) {
  touch("c/Data/Liste.TXT");
  touch("c/Sub/Deep/y");
  // Shows what the parser accepts: spaces around an entry, empty entries between ";", a trailing
  // "/" on a folder, and a lower-case letter.
  const DriveMap drives = DriveMap::parse(" C:=" + at("c") + "/ ; ;d:=" + at("c/Sub") + ";E:=/");
  EXPECT_EQ(toNative(u"C:\\data\\liste.txt", drives), at("c/Data/Liste.TXT"));
  EXPECT_EQ(toNative(u"c:\\..\\..\\..\\Data", drives), at("c/Data"));  // never above C:'s folder
  // With no current folder on C:, "C:data" resolves from C:'s root.
  EXPECT_EQ(toNative(u"C:data", drives), at("c/Data"));                // root of C: (not current)
  EXPECT_EQ(toNative(u"D:\\DEEP\\Y", drives), at("c/Sub/Deep/y"));
  EXPECT_EQ(toNative(u"E:\\tmp", drives), "/tmp");
  // A drive that is not mapped is a missing path.
  EXPECT_EQ(errorNumberOf([&] { toNative(u"Q:\\x", drives); }), err::kPathNotFound);

  struct Back {
    std::string native;
    Text windows;
  };
  // The reverse direction keeps the case as stored. at("c/Sub/Deep/") lies under both C: and D:,
  // and D:'s longer folder wins. at("cx/file") shares the text "c" with C:'s folder but not a
  // whole name, so it falls to Z:. "/a/b/../c/./d/" is reduced by text alone.
  const Back back[] = {
      {at("c/Data/Liste.TXT"), u"C:\\Data\\Liste.TXT"},
      {at("c"), u"C:\\"},
      {at("c/"), u"C:\\"},
      {at("c/Sub/Deep/"), u"D:\\Deep\\"},                         // the longest mapped folder wins
      {at("cx/file"), toWindows(root_, drives) + u"\\cx\\file"},  // whole names only
      {"/home/u/Vix", u"Z:\\home\\u\\Vix"},
      {"/", u"Z:\\"},
      {"/a/b/../c/./d/", u"Z:\\a\\c\\d\\"},
      {"c/Data", u"C:\\Data"},  // relative to the current folder
  };
  for (const Back& b : back) EXPECT_EQ(toWindows(b.native, drives), b.windows) << b.native;
}

// The separator follows the folder's form: "\" for drive or backslash forms, "/" for a folder
// starting with "/". "C:" joins drive-relative, without a separator. An empty side returns the
// other side unchanged.
TEST(WinPath, JoinPathKeepsTheFormOfTheFolder) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* joined;
  };
  const Case cases[] = {
      {u"C:\\Work", u"a.txt", u"C:\\Work\\a.txt"},
      {u"C:\\Work\\", u"a.txt", u"C:\\Work\\a.txt"},
      {u"C:\\Work/", u"a.txt", u"C:\\Work\\a.txt"},
      {u"C:\\", u"a.txt", u"C:\\a.txt"},
      {u"C:", u"a.txt", u"C:a.txt"},
      {u"\\Work", u"\\sub\\a.txt", u"\\Work\\sub\\a.txt"},
      {u"Work", u"a.txt", u"Work\\a.txt"},
      {u"/home/u/Desktop", u"Notizen.desktop", u"/home/u/Desktop/Notizen.desktop"},
      {u"/home/u/Desktop/", u"Notizen.desktop", u"/home/u/Desktop/Notizen.desktop"},
      {u"/home/u/Desktop\\", u"Notizen.desktop", u"/home/u/Desktop/Notizen.desktop"},  // after PATHNORM
      {u"/home/u/native form", u"/a b.txt", u"/home/u/native form/a b.txt"},
      {u"/", u"etc", u"/etc"},
      {u"", u"a.txt", u"a.txt"},
      {u"D:\\Pics", u"", u"D:\\Pics"},
      {u"/srv/pics", u"", u"/srv/pics"},
  };
  for (const Case& c : cases) {
    // Compared as UTF-8 so a failure prints readable text.
    EXPECT_EQ(toUtf8(joinPath(c.folder, c.name)), toUtf8(c.joined))
        << toUtf8(c.folder) << " + " << toUtf8(c.name);
  }
  // What it joins reaches the same file in either form.
  const DriveMap drives = DriveMap::parse("C:=/srv/c");
  // Both the native and the drive form join to the same native file under this map.
  EXPECT_EQ(toNative(joinPath(u"/srv/c/Work", u"a.txt"), drives), "/srv/c/Work/a.txt");
  EXPECT_EQ(toNative(joinPath(u"C:\\Work\\", u"a.txt"), drives), "/srv/c/Work/a.txt");
}

TEST(WinPath, BadInputRaisesClearErrors) {
  const DriveMap drives;
  EXPECT_EQ(errorNumberOf([&] { toNative(u"", drives); }), err::kBadFileName);
  // The explicit length keeps the embedded NUL, which a plain literal would end at.
  EXPECT_EQ(errorNumberOf([&] { toNative(Text(u"a\0b", 3), drives); }), err::kBadFileName);
  // UNC paths are refused with either separator.
  EXPECT_EQ(errorNumberOf([&] { toNative(u"\\\\server\\share\\x", drives); }), err::kBadFileName);
  EXPECT_EQ(errorNumberOf([&] { toNative(u"//server/share", drives); }), err::kBadFileName);
  // Settings refused in turn: no "=", no "=" after the colon, a relative folder, a digit as the
  // letter, Z:, the same letter twice regardless of case, and a two-letter drive.
  for (const char* setting : {"C", "C:/srv", "C:=srv", "1:=/x", "Z:=/x", "C:=/a;c:=/b", "CC:=/x"}) {
    EXPECT_EQ(errorNumberOf([&] { DriveMap::parse(setting); }), err::kInvalidCall) << setting;
  }
}

TEST(WinPath, DriveSettingComesFromTheEnvironment) {
  ASSERT_EQ(setenv("VIX_DRIVES", "M:=/mnt/m", 1), 0);
  // Without a DriveMap argument the mapping comes from VIX_DRIVES as it is at the time of the
  // call.
  EXPECT_EQ(toNative(u"M:\\file"), "/mnt/m/file");
  // acceptPath turns a native path under a mapped folder into the drive form and leaves a
  // drive-form path as given.
  EXPECT_EQ(acceptPath(u"/mnt/m/x"), u"M:\\x");
  EXPECT_EQ(acceptPath(u"C:\\Tmp"), u"C:\\Tmp");
  ASSERT_EQ(setenv("VIX_DRIVES", "M:=relative", 1), 0);
  // A bad setting fails every lookup, even on Z:, since the variable is parsed on each call.
  EXPECT_EQ(errorNumberOf([] { toNative(u"Z:\\x"); }), err::kInvalidCall);
  ASSERT_EQ(unsetenv("VIX_DRIVES"), 0);
  // Once the variable is removed, M: is no longer mapped.
  EXPECT_EQ(errorNumberOf([] { toNative(u"M:\\file"); }), err::kPathNotFound);
}

TEST_F(WinPathTree, ListingIsSortedWithoutRegardToCase) {
  // Prefixes, names equal but for case (ASCII and not), "_" after the letters, umlauts last.
  for (const char* name :
       {"b.txt", "A.txt", "a.txt", "C", "ärger", "Zeta", "abc", "ab", "AB", "_x", "école", "École"})
    touch(name);
  fs::create_directory(at("Folder"));
  // A link to a folder and a link to a file, to check the folder and link flags.
  fs::create_directory_symlink(at("Folder"), at("link"));
  fs::create_symlink(at("b.txt"), at("linked.txt"));
  std::vector<std::string> names;
  std::vector<bool> folders, links;
  for (const FolderEntry& e : listFolder(root_)) {
    names.push_back(e.name);
    folders.push_back(e.folder);
    links.push_back(e.link);
  }
  // Names equal but for case list upper case first (A.txt, a.txt; AB, ab; École, école). A prefix
  // comes before a longer name (ab, abc). "_x" follows the letters. Non-ASCII initials come last.
  const std::vector<std::string> expected{"A.txt", "a.txt", "AB",     "ab",    "abc",
                                          "b.txt", "C",     "Folder", "link",  "linked.txt",
                                          "Zeta",  "_x",    "ärger",  "École", "école"};
  EXPECT_EQ(names, expected);
  std::vector<bool> expectedFolders(expected.size(), false), expectedLinks(expected.size(), false);
  // Index 7 is Folder and 8 is link, so a link to a folder counts as a folder. Indices 8 and 9 are
  // the two links.
  expectedFolders[7] = expectedFolders[8] = true;
  expectedLinks[8] = expectedLinks[9] = true;
  EXPECT_EQ(folders, expectedFolders);
  EXPECT_EQ(links, expectedLinks);
  // The order ignores case first and breaks ties by case; a name is never less than itself.
  EXPECT_TRUE(lessNoCase(u"apple", u"Banana"));
  EXPECT_TRUE(lessNoCase(u"A", u"a"));
  EXPECT_FALSE(lessNoCase(u"a", u"a"));
  EXPECT_EQ(errorNumberOf([&] { listFolder(at("missing")); }), err::kPathNotFound);
}

// After the current folder is removed, absolute paths still resolve. A relative path, a path
// rooted on the current drive and currentFolder itself fail with kPathNotFound. The fixture's
// TearDown moves back out.
TEST_F(WinPathTree, ARemovedCurrentFolderOnlyFailsRelativePaths) {
  fs::create_directory(at("gone"));
  fs::current_path(at("gone"));
  fs::remove(at("gone"));
  const DriveMap drives;
  EXPECT_EQ(toNative(u"Z:\\tmp", drives), "/tmp");
  EXPECT_EQ(toNative(u"/tmp", drives), "/tmp");
  EXPECT_EQ(errorNumberOf([&] { toNative(u"x", drives); }), err::kPathNotFound);
  EXPECT_EQ(errorNumberOf([&] { toNative(u"\\x", drives); }), err::kPathNotFound);
  EXPECT_EQ(errorNumberOf([] { currentFolder(); }), err::kPathNotFound);
}
