/*
 * Checks two trash helpers. trashInfoRestores takes an info file's bytes, the original path and a
 * mount's top folder, and answers whether that info would let the file be restored.
 * findTrashedFile looks for a moved file in the data home's trash by its file identity, not by its
 * name. The table test covers the header, the keys, percent escapes and relative paths. The other
 * two tests build real folders in a scratch area: one goes through a directory link, the other
 * renames a file into Trash/files itself.
 */
#include "winui/services/TrashedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/TestFiles.h"

using namespace vix;
namespace fs = std::filesystem;

TEST(TrashedFile, InfoThatRestoresNamesTheOriginalAndADate) {
  // Every complete case appends this line. Dropping it, or emptying its value, is enough to turn a
  // case false ("no date", "empty date").
  const std::string date = "DeletionDate=2026-12-16T10:00:00\n";
  struct Case {
    const char* title;
    std::string bytes;
    const char* original;
    // Empty means the home trash, where a relative Path= never restores. A mount folder makes a
    // relative Path= resolve below it: "sub/b" with "/" gives "/sub/b", and with "/mnt/x" the
    // decoded "sub/Mein Brief" gives "/mnt/x/sub/Mein Brief".
    const char* topdir;
    bool restores;
  };
  // The path must match whole: "cut short" ("/a/" against "/a/b") fails. "broken escape" and "not
  // hex" fail even though their original is the raw text itself, so a bad escape is refused rather
  // than kept literally.
  const Case cases[] = {
      {"whole", "[Trash Info]\nPath=/home/u/Brief.txt\n" + date, "/home/u/Brief.txt", "", true},
      {"date first", "[Trash Info]\n" + date + "Path=/home/u/Brief.txt\n", "/home/u/Brief.txt", "", true},
      {"percent-encoded", "[Trash Info]\nPath=/home/u/Mein%20Brief%20%25.txt\n" + date,
       "/home/u/Mein Brief %.txt", "", true},
      {"encoded umlaut", "[Trash Info]\nPath=/home/u/%C3%A4.txt\n" + date, "/home/u/\xC3\xA4.txt", "", true},
      {"no final line end", "[Trash Info]\nPath=/a/b\nDeletionDate=2026-12-16T10:00:00", "/a/b", "", true},
      {"empty", "", "/a/b", "", false},
      {"group only", "[Trash Info]\n", "/a/b", "", false},
      {"no group", "Path=/a/b\n" + date, "/a/b", "", false},
      {"group not first", "\n[Trash Info]\nPath=/a/b\n" + date, "/a/b", "", false},
      {"no date", "[Trash Info]\nPath=/a/b\n", "/a/b", "", false},
      {"empty date", "[Trash Info]\nPath=/a/b\nDeletionDate=\n", "/a/b", "", false},
      {"no path", "[Trash Info]\n" + date, "/a/b", "", false},
      {"empty path", "[Trash Info]\nPath=\n" + date, "/a/b", "", false},
      {"another file", "[Trash Info]\nPath=/a/c\n" + date, "/a/b", "", false},
      {"cut short", "[Trash Info]\nPath=/a/\n" + date, "/a/b", "", false},
      {"broken escape", "[Trash Info]\nPath=/a/b%2\n" + date, "/a/b%2", "", false},
      {"not hex", "[Trash Info]\nPath=/a/b%zz\n" + date, "/a/b%zz", "", false},
      {"path in another group", "[Trash Info]\n" + date + "[Other]\nPath=/a/b\n", "/a/b", "", false},
      {"relative below the mount", "[Trash Info]\nPath=sub/Mein%20Brief\n" + date, "/mnt/x/sub/Mein Brief",
       "/mnt/x", true},
      {"relative on the root mount", "[Trash Info]\nPath=sub/b\n" + date, "/sub/b", "/", true},
      {"absolute on a mount", "[Trash Info]\nPath=/mnt/x/sub/b\n" + date, "/mnt/x/sub/b", "/mnt/x", true},
      {"relative in the home trash", "[Trash Info]\nPath=sub/b\n" + date, "/sub/b", "", false},
  };
  for (const Case& c : cases) {
    // The title goes into the failure message, so a failing row can be told apart inside the loop.
    EXPECT_EQ(trashInfoRestores(c.bytes, c.original, c.topdir), c.restores) << c.title;
  }
}

TEST(TrashedFile, InfoReachingTheFolderThroughALinkNamesTheOriginal) {
  vix::testing::ScratchFolder scratch("trashed");
  fs::create_directories(scratch.at("real"));
  // The link and its target sit in the same scratch folder, so the info can name the original
  // through either spelling.
  fs::create_directory_symlink(scratch.at("real"), scratch.at("link"));
  const std::string date = "DeletionDate=2026-12-16T10:00:00\n";
  // Path= names the file through the link while the original is given through the real folder, so
  // the match resolves the link rather than comparing the text.
  EXPECT_TRUE(trashInfoRestores("[Trash Info]\nPath=" + scratch.at("link") + "/b\n" + date,
                                scratch.at("real/b"), ""));
  // The folder resolves the same way, but the leaf differs, so the answer stays false.
  EXPECT_FALSE(trashInfoRestores("[Trash Info]\nPath=" + scratch.at("link") + "/c\n" + date,
                                 scratch.at("real/b"), ""));
}

TEST(TrashedFile, FoundByIdentityWhateverTheTrashNamedIt) {
  vix::testing::ScratchFolder scratch("trashed");
  fs::create_directories(scratch.at("data/Trash/files"));
  fs::create_directories(scratch.at("docs"));
  std::ofstream(scratch.at("docs/Brief.txt")) << "x";
  // A different file already holds the original name in Trash/files, so a lookup by name alone
  // would report the wrong one.
  std::ofstream(scratch.at("data/Trash/files/Brief.txt")) << "another Brief.txt, trashed before";
  // The identity is taken before the rename, while the file still has its original path; a rename
  // within one file system keeps it.
  const os::FileIdentity identity = *os::identityOf(scratch.at("docs/Brief.txt"), false);
  fs::rename(scratch.at("docs/Brief.txt"), scratch.at("data/Trash/files/Brief.2.txt"));
  const std::optional<TrashedFile> found =
      findTrashedFile(scratch.at("docs/Brief.txt"), identity, scratch.at("data"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->file, scratch.at("data/Trash/files/Brief.2.txt"));
  // No info file is ever written here. The info path follows from the name found in files:
  // Brief.2.txt gives info/Brief.2.txt.trashinfo.
  EXPECT_EQ(found->info, scratch.at("data/Trash/info/Brief.2.txt.trashinfo"));
  // An empty topdir marks a file found in the data home's trash.
  EXPECT_EQ(found->topdir, "");
  // Not in any trash: not found.
  fs::rename(scratch.at("data/Trash/files/Brief.2.txt"), scratch.at("elsewhere"));
  // Once the file is outside Trash/files, nothing else carries its identity, so the lookup comes
  // back empty.
  EXPECT_FALSE(findTrashedFile(scratch.at("docs/Brief.txt"), identity, scratch.at("data")));
}
