/*
 * Tests the file tool's listings, tree and file deletion, existence and folder checks, temporary
 * names, whole-file reads and stores, sizes, access checks, attributes and drives. Each test works
 * in a fresh scratch folder that is also the current folder. Files are named by the Windows path
 * text from win and folder, and results are checked on the native side. CONTENT results start with
 * an empty entry, which listing puts before the expected names. Where permissions must refuse, the
 * body runs through asOrdinaryUser and reports by exit code.
 */
#include "files/cls_FileTool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <set>

#include "files/tests/FileToolFixture.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"

using namespace vix;
using filetools::raisesLibrary;
using filetools::ScopedEnv;
using filetools::ScratchTree;
namespace fs = std::filesystem;

namespace {

// Builds an expected CONTENT result: an empty first entry, then the given names in their order.
std::vector<Text> listing(std::initializer_list<Text> entries) {
  std::vector<Text> result{Text()};
  result.insert(result.end(), entries);
  return result;
}

class FileTool : public ScratchTree {
 protected:
  cls_FileTool& tool = FILETOOL();
};

}  // namespace

TEST_F(FileTool, TemporaryNamesHaveTheirFormAndDoNotRepeat) {
  // TEMP points at the scratch folder, so the temporary tools work inside it; TEMPDIR ends with a
  // backslash, just as folder() does.
  ScopedEnv temp("TEMP", root_);
  const Text folder = tool.TEMPDIR();
  EXPECT_EQ(folder, this->folder());

  const Text name = tool.TEMPNAME(u"job");
  ASSERT_EQ(name.substr(0, folder.size()), folder);
  const std::string rest = toUtf8(name.substr(folder.size()));
  // The name is directly under the temporary folder: the prefix, a hyphen, a run of digits and the
  // .kel-tmp extension.
  EXPECT_TRUE(std::regex_match(rest, std::regex(R"(job-\d{1,4}\d{1,7}\.kel-tmp)"))) << rest;
  EXPECT_FALSE(tool.EXISTS(name)) << "TEMPNAME creates nothing";

  std::set<Text> seen;
  // Unlike TEMPNAME, TEMPORARY creates its file, holding a CR LF pair, and 200 calls must give 200
  // distinct names.
  for (int i = 0; i < 200; ++i) {
    const Text made = tool.TEMPORARY();
    EXPECT_TRUE(seen.insert(made).second) << toUtf8(made);
    // The part after the folder is read as a relative name, because the current folder is the
    // scratch root.
    EXPECT_EQ(contentOf(toUtf8(made.substr(folder.size()))), "\r\n");
  }
  // Exactly 200 entries means the earlier TEMPNAME call left no file behind and nothing else came
  // along.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 200);
}

TEST_F(FileTool, TemporaryInAMissingFolderRaisesTheFileError) {
  // A TEMP folder that does not exist makes TEMPORARY raise instead of giving a name.
  ScopedEnv temp("TEMP", native("gone"));
  EXPECT_THROW(tool.TEMPORARY(), VixError);
}

TEST_F(FileTool, ContentOfOneFolder) {
  file("x/a.txt");
  file("x/B.TXT");
  file("x/c.log");
  dir("x/sub");
  const Text x = folder("x");
  // The pattern ignores case, so B.TXT is listed while c.log and the sub folder are not; names are
  // full by default.
  EXPECT_EQ(tool.CONTENT(x + u"*.txt"), listing({x + u"a.txt", x + u"B.TXT"}));
  // With false as the last argument, names come bare; the first false lists files and the second
  // keeps to this one folder.
  EXPECT_EQ(tool.CONTENT(x + u"*.txt", false, false, false), listing({u"a.txt", u"B.TXT"}));
  // True as the second argument lists only folders, each with a trailing backslash; *.* also
  // matches a name without a dot.
  EXPECT_EQ(tool.CONTENT(x + u"*.*", true), listing({x + u"sub\\"}));
  EXPECT_EQ(tool.CONTENT(x + u"*.*", true, false, false), listing({x + u"sub\\"}))
      << "folders are always full";
  // No match, or a folder that does not exist, gives only the empty first entry, and nothing is
  // raised.
  EXPECT_EQ(tool.CONTENT(x + u"*.doc"), listing({}));
  EXPECT_EQ(tool.CONTENT(folder("nowhere") + u"*.*"), listing({}));
}

TEST_F(FileTool, ContentIsSortedWithoutRegardToCase) {
  // Order is by name without regard to case, so a, b, C, D rather than the upper-case names first.
  for (const char* name : {"b.txt", "C.txt", "a.txt", "D.TXT"}) file(std::string("m/") + name);
  EXPECT_EQ(tool.CONTENT(folder("m") + u"*.*", false, false, false),
            listing({u"a.txt", u"b.txt", u"C.txt", u"D.TXT"}));
}

TEST_F(FileTool, ContentWithoutAFolderListsTheCurrentOneByBareNames) {
  file("one.exe");
  file("two.EXE-3");
  file("three.dll");
  // A pattern without a folder lists the current folder, the scratch root, by bare names; *.e*
  // takes the extension EXE-3 as well, but not dll.
  EXPECT_EQ(tool.CONTENT(u"*.e*"), listing({u"one.exe", u"two.EXE-3"}));
}

TEST_F(FileTool, CascadeListsEachFolderBeforeItsSubfolders) {
  file("x/a.exe");
  file("x/s1/b.exe");
  file("x/s1/T/c.EXE");
  file("x/S2/d.exe");
  file("x/S2/e.txt");
  const Text x = folder("x");
  // Descending lists each folder's files before those of its subfolders, taking the subfolders in
  // case-blind order (s1 before S2) and depth first, so c.EXE in s1\T comes before d.exe in S2.
  EXPECT_EQ(tool.CONTENT(x + u"*.exe", false, true, false),
            listing({u"a.exe", u"b.exe", u"c.EXE", u"d.exe"}));
  EXPECT_EQ(tool.CONTENT(x + u"*.exe", false, true),
            listing({x + u"a.exe", x + u"s1\\b.exe", x + u"s1\\T\\c.EXE", x + u"S2\\d.exe"}));
  // Folders come in another order: both subfolders of x come before s1\T, the subfolder of s1.
  EXPECT_EQ(tool.CONTENT(x + u"*.*", true, true), listing({x + u"s1\\", x + u"S2\\", x + u"s1\\T\\"}));
}

TEST_F(FileTool, CascadeLetsPendingEventsRunAndAPlainListingDoesNot) {
  file("p/a.txt");
  file("p/q/b.txt");
  int rounds = 0;
  // The hook counts each pump, and the old hook is put back at the end.
  const PumpHook old = setPumpHook([&rounds] { ++rounds; });
  tool.CONTENT(folder("p") + u"*.*");
  // A single-folder listing pumps no events, while descending into q pumps at least once.
  EXPECT_EQ(rounds, 0);
  tool.CONTENT(folder("p") + u"*.*", false, true);
  EXPECT_GT(rounds, 0);
  setPumpHook(old);
}

TEST_F(FileTool, LinksToFoldersAreNeverEntered) {
  file("outside/keep.txt");
  file("tree/a.txt");
  dir("tree/sub");
  // One link leads outside the tree and the other back to its own root, which a walk that followed
  // links would loop on.
  fs::create_directory_symlink(native("outside"), native("tree/sub/out"));
  fs::create_directory_symlink(native("tree"), native("tree/sub/loop"));

  const Text tree = folder("tree");
  // Descending skips both links, so keep.txt outside is neither listed nor found by SEARCH.
  EXPECT_EQ(tool.CONTENT(tree + u"*.txt", false, true), listing({tree + u"a.txt"}));
  EXPECT_EQ(tool.SEARCH(tree, u"keep.txt"), u"");
  // A plain listing still shows a link to a folder as a folder.
  EXPECT_EQ(tool.CONTENT(tree + u"sub\\*.*", true), listing({tree + u"sub\\loop\\", tree + u"sub\\out\\"}));

  // DELTREE removes the links themselves and leaves the folder they point to with its content.
  EXPECT_TRUE(tool.DELTREE(tree));
  EXPECT_FALSE(exists("tree"));
  EXPECT_EQ(contentOf("outside/keep.txt"), "x");
}

TEST_F(FileTool, DeltreeOfALinkOrOfNoNameRemovesNothing) {
  file("target/keep.txt");
  fs::create_directory_symlink(native("target"), native("link"));
  // A link named as a folder gives false; the link stays, and so does its target's content.
  EXPECT_FALSE(tool.DELTREE(folder("link")));
  EXPECT_TRUE(exists("link"));
  EXPECT_TRUE(exists("target/keep.txt"));
  // The empty name would be the current folder, which holds all of this.
  EXPECT_FALSE(tool.DELTREE(u""));
  // A single blank is refused the same way.
  EXPECT_FALSE(tool.DELTREE(u" "));
  EXPECT_TRUE(exists("target/keep.txt"));
}

TEST_F(FileTool, DeltreeRemovesAWholeTreeAndRaisesNothing) {
  file("t/a.txt");
  file("t/u/b.txt");
  // A read-only file inside does not stop the removal, and DELTREE reports success.
  fs::permissions(native("t/u/b.txt"), fs::perms::owner_read);
  dir("t/u/v/w");
  EXPECT_TRUE(tool.DELTREE(win("t")));
  EXPECT_FALSE(exists("t"));
  // A second call on the removed tree gives false without raising.
  EXPECT_FALSE(tool.DELTREE(win("t")));
}

TEST_F(FileTool, DeltreeRemovesReadOnlyFolders) {
  file("t/ro/f.txt");
  file("t/g.txt");
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
  // Neither t nor t/ro has the write bit, yet DELTREE must remove both.
  fs::permissions(native("t/ro"), readOnly);
  fs::permissions(native("t"), readOnly);
  // This runs as an ordinary user because root ignores permissions; exit code 0 means DELTREE
  // returned true.
  EXPECT_EQ(asOrdinaryUser([&] { return tool.DELTREE(win("t")) ? 0 : 1; }), 0);
  EXPECT_FALSE(exists("t"));

  // A file is no tree: it keeps its name and its attributes.
  file("ro.txt");
  fs::permissions(native("ro.txt"), fs::perms::owner_read);
  // DELTREE on a file gives false and leaves its read-only mode exactly as it was.
  EXPECT_FALSE(tool.DELTREE(win("ro.txt")));
  EXPECT_EQ(fs::status(native("ro.txt")).permissions(), fs::perms::owner_read);
}

TEST_F(FileTool, DeltreeEndsAtTheFirstEntryThatCannotGo) {
  file("t/a/x.txt");
  file("t/b/y.txt");
  file("t/c.txt");
  // A folder that cannot be listed cannot be emptied.
  fs::permissions(native("t/b"), fs::perms::owner_write | fs::perms::owner_exec);
  // Codes 1 and 2 tell which call returned true; 0 means both returned false.
  const int rc = asOrdinaryUser([&] {
    if (tool.DELTREE(win("t"))) return 1;
    // The second call, with false as well, meets the tree the first call left, which still fails
    // at t/b.
    if (tool.DELTREE(win("t"), false)) return 2;
    return 0;
  });
  EXPECT_EQ(rc, 0) << "false, and nothing raised";
  EXPECT_FALSE(exists("t/a")) << "what came before the failure is gone";
  EXPECT_TRUE(exists("t/b/y.txt"));
  EXPECT_TRUE(exists("t/c.txt")) << "files come after the subfolders";
}

TEST_F(FileTool, DeleteOfAFileThatStaysRaisesItsSecondError) {
  file("locked/f.txt");
  // Without write permission on its folder, f.txt cannot be removed, though the file itself is
  // writable.
  fs::permissions(native("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  const Text name = win("locked/f.txt");
  // The exit codes name the step that went wrong: 1 when the quiet call succeeded, 2 when the
  // raising call did not raise, 3 when it raised some other error.
  const int rc = asOrdinaryUser([&] {
    if (tool.DELETE(name, false)) return 1;
    try {
      tool.DELETE(name);
      return 2;
    } catch (const VixError& e) {
      const bool expected = e.number() == err::kLibrary && e.source() == "FILE_DO_DELETE" &&
                            e.description() == "Could not delete '" + toUtf8(name) + "'";
      return expected ? 0 : 3;
    }
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(exists("locked/f.txt"));
}

TEST_F(FileTool, DeleteFilesAndItsErrors) {
  file("d/ro.txt");
  fs::permissions(native("d/ro.txt"), fs::perms::owner_read);
  // A read-only file in a writable folder is deleted.
  EXPECT_TRUE(tool.DELETE(win("d/ro.txt")));
  EXPECT_FALSE(exists("d/ro.txt"));

  const Text missing = win("d/none.txt");
  // For a missing file, the quiet call gives false and the default raises the library error.
  EXPECT_FALSE(tool.DELETE(missing, false));
  EXPECT_THAT([&] { tool.DELETE(missing); },
              raisesLibrary("FILE_DO_DELETE", "File '" + toUtf8(missing) + "' does not exist"));

  file("d/1.tmp");
  file("d/2.TMP");
  file("d/3.txt");
  // The pattern deletes 1.tmp and 2.TMP alike, leaving only 3.txt.
  EXPECT_TRUE(tool.DELETE(folder("d") + u"*.tmp"));
  EXPECT_EQ(tool.CONTENT(folder("d") + u"*.*", false, false, false), listing({u"3.txt"}));
}

TEST_F(FileTool, DeleteTakesAnyCaseOfTheName) {
  file("Mixed/File.TXT");
  // Folder and file are both named in a case other than the one on disk, and the file is still
  // found.
  EXPECT_TRUE(tool.DELETE(folder("mixed") + u"file.txt"));
  EXPECT_FALSE(exists("Mixed/File.TXT"));
}

TEST_F(FileTool, ExistsAndIsPath) {
  file("e/f.exe");
  file("e/.hidden");
  dir("e/sub");
  const Text e = folder("e");
  EXPECT_TRUE(tool.EXISTS(e + u"f.exe"));
  // EXISTS ignores case, counts a name starting with a dot and accepts a pattern; it is false for
  // a folder and for the empty name.
  EXPECT_TRUE(tool.EXISTS(e + u"F.EXE"));
  EXPECT_TRUE(tool.EXISTS(e + u".hidden"));
  EXPECT_TRUE(tool.EXISTS(e + u"*.exe"));
  EXPECT_FALSE(tool.EXISTS(e + u"*.dll"));
  EXPECT_FALSE(tool.EXISTS(e + u"sub"));
  EXPECT_FALSE(tool.EXISTS(u""));

  // The current folder is kept so the test can check that ISPATH leaves it unchanged.
  const fs::path before = fs::current_path();
  // ISPATH is true for a folder in any case, with or without a trailing backslash, and false for a
  // file, a missing name and the empty name.
  EXPECT_TRUE(tool.ISPATH(e + u"sub"));
  EXPECT_TRUE(tool.ISPATH(e + u"SUB\\"));
  EXPECT_FALSE(tool.ISPATH(e + u"f.exe"));
  EXPECT_FALSE(tool.ISPATH(u""));
  EXPECT_FALSE(tool.ISPATH(e + u"nothing"));
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(FileTool, MakedirCreatesEveryLevelUpToTheLastBackslash) {
  // Every level up to the final backslash is created.
  EXPECT_TRUE(tool.MAKEDIR(folder("a/b/c")));
  EXPECT_TRUE(fs::is_directory(native("a/b/c")));

  // Without a trailing backslash, l is the part after the last backslash, so only k is made and
  // the result is false.
  EXPECT_FALSE(tool.MAKEDIR(win("k/l")));
  EXPECT_TRUE(fs::is_directory(native("k")));
  EXPECT_FALSE(exists("k/l"));

  file("plain");
  // A file standing where a folder is needed raises; with false as the second argument, the same
  // call gives false.
  EXPECT_THAT([&] { tool.MAKEDIR(folder("plain/sub")); },
              raisesLibrary("FILE.MAKEDIR", "Directory could not be created!"));
  EXPECT_FALSE(tool.MAKEDIR(folder("plain/sub"), false));
}

TEST_F(FileTool, SearchHonoursTheLevels) {
  file("x/s1/t/c.exe");
  file("x/s2/c.exe");
  const Text x = folder("x");
  // Levels count the start folder as the first, so 0 and 1 find nothing and level 2 reaches s2 but
  // not s1\t.
  EXPECT_EQ(tool.SEARCH(x, u"c.exe", 0), u"");
  EXPECT_EQ(tool.SEARCH(x, u"c.exe", 1), u"");
  EXPECT_EQ(tool.SEARCH(x, u"c.exe", 2), x + u"s2\\c.exe");
  // At level 3, the walk reaches s1\t before s2, so that copy is given, and a pattern is matched
  // as a name would be.
  EXPECT_EQ(tool.SEARCH(x, u"*.exe", 3), x + u"s1\\t\\c.exe");
  // Without a level, the search reaches s1\t too, and the name matches in any case.
  EXPECT_EQ(tool.SEARCH(x, u"C.EXE"), x + u"s1\\t\\c.exe");
  EXPECT_EQ(tool.SEARCH(x, u"none.exe"), u"");
}

TEST(FileToolSizeFormat, KilobytesWithThousandsDots) {
  struct Case {
    double bytes;
    const char16_t* text;
  } cases[] = {{0, u"0 KB"},
               {500, u"1 KB"},
               {1024, u"1 KB"},
               {2047, u"1 KB"},
               {2048, u"2 KB"},
               {1048576, u"1.024 KB"},
               {1234567, u"1.205 KB"},
               {1023999999, u"999.999 KB"},
               {5368709120.0, u"5.242.880 KB"}};
  // Bytes become kilobytes by dividing by 1024 and dropping the fraction, except that 500 still
  // shows as 1 KB; dots split the digits into threes. So 1234567 / 1024 = 1205.6 shows as 1.205
  // KB, and 5368709120 / 1024 = 5242880 shows as 5.242.880 KB.
  for (const Case& c : cases) EXPECT_EQ(FILETOOL().SIZEFORMAT(c.bytes), c.text) << c.bytes;
}

TEST_F(FileTool, SizeReadAndSetThroughTheFileCutLibrary) {
  file("s.bin", "hello world");
  EXPECT_EQ(tool.size(win("s.bin")), 11);
  // size with a second argument sets the length: 5 cuts the content to hello, and 8 then extends
  // it.
  tool.size(win("s.bin"), 5);
  EXPECT_EQ(contentOf("s.bin"), "hello");
  tool.size(win("s.bin"), 8);
  EXPECT_EQ(tool.size(win("s.bin")), 8);
  // Setting a size neither creates a missing file nor acts on a name holding a pattern, and s.bin
  // keeps its length of 8.
  tool.size(win("none.bin"), 8);
  EXPECT_FALSE(exists("none.bin"));
  tool.size(win("*.bin"), 2);
  EXPECT_FALSE(exists("*.bin")) << "a pattern names no file to cut";
  EXPECT_EQ(tool.size(win("s.bin")), 8);
  const Text missing = win("none.bin");
  EXPECT_THAT([&] { tool.size(missing); },
              raisesLibrary("FILE_GET_SIZE", "File '" + toUtf8(missing) + "' does not exist"));
}

TEST_F(FileTool, SizeOfAHugeFileSaturates) {
  file("big.bin", "");
  fs::resize_file(native("big.bin"), 5ull << 30);  // sparse
  // 5 GiB reads as 2147483647, the largest signed 32-bit value.
  EXPECT_EQ(tool.size(win("big.bin")), 2147483647);
}

TEST_F(FileTool, WholeFilesRoundTripEveryByte) {
  std::string bytes;
  // All 256 byte values, each of which must come through READBINARY as one text unit.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  file("all.bin", bytes);
  const Text read = tool.READBINARY(win("all.bin"));
  EXPECT_EQ(read.size(), 256u);
  // READ with the key secret gives the same text here as READBINARY.
  EXPECT_EQ(tool.READ(win("all.bin"), u"secret"), read);
  EXPECT_TRUE(tool.STOREBINARY(win("copy.bin"), read));
  EXPECT_EQ(contentOf("copy.bin"), bytes);
  // Storing a shorter text replaces the whole content rather than writing over its start.
  EXPECT_TRUE(tool.STOREBINARY(win("copy.bin"), u"short"));
  EXPECT_EQ(contentOf("copy.bin"), "short");
  fs::permissions(native("all.bin"), fs::perms::owner_read);
  EXPECT_EQ(tool.READBINARY(win("all.bin")), read) << "a read-only file can still be read";
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2)
      << "no temporary is left";
}

TEST_F(FileTool, WholeFileErrors) {
  const Text missing = win("none.txt");
  // With false as the third argument, READ gives empty text for a missing file instead of raising.
  EXPECT_EQ(tool.READ(missing, u"", false), u"");
  EXPECT_THAT([&] { tool.READ(missing); },
              raisesLibrary("FILE.READ", "File '" + toUtf8(missing) + "' does not exist!"));
  EXPECT_THAT([&] { tool.READBINARY(missing); },
              raisesLibrary("FILE.READ", "File '" + toUtf8(missing) + "' does not exist!"));

  const Text nowhere = win("no/folder/f.bin");
  // For a folder that does not exist, the quiet store gives false, and the raising one gives the
  // reason and the native path.
  EXPECT_FALSE(tool.STOREBINARY(nowhere, u"x", false));
  EXPECT_THAT([&] { tool.STOREBINARY(nowhere, u"x"); },
              raisesLibrary("cls_FileTool.STORE",
                            "File could not be stored: Path not found: " + native("no/folder/f.bin")));

  file("ro.txt", "old");
  fs::permissions(native("ro.txt"), fs::perms::owner_read);
  // A read-only file is not written over, and its old content stays.
  EXPECT_FALSE(tool.STOREBINARY(win("ro.txt"), u"new", false));
  EXPECT_EQ(contentOf("ro.txt"), "old");
}

// Names up to the limit are stored whole; one past it fails with its reason, and nothing is left.
TEST_F(FileTool, StoreBinaryTakesEveryLegalNameAndNamesWhyAWriteFails) {
  // Lengths are in bytes and include the .inf extension, up to 255.
  for (size_t length : {245u, 250u, 252u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".inf";
    EXPECT_TRUE(tool.STOREBINARY(win(name), u"OK"));
    EXPECT_EQ(contentOf(name), "OK");
    // A second store to the same long name replaces its content.
    EXPECT_TRUE(tool.STOREBINARY(win(name), u"again"));
    EXPECT_EQ(contentOf(name), "again");
  }
  const std::string tooLong(256, 'n');
  EXPECT_THAT([&] { tool.STOREBINARY(win(tooLong), u"x"); },
              raisesLibrary("cls_FileTool.STORE",
                            "File could not be stored: Path/File access error: " + native(tooLong)));
  // Only the four stored names remain, so the failed store left no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 4)
      << "no temporary is left";
}

TEST_F(FileTool, AccessChangesNothing) {
  // A missing file counts as accessible.
  EXPECT_TRUE(tool.ACCESS(win("missing.dat")));

  file("q/data.dat", "payload");
  file("q/data.CAS", "unrelated");
  const auto modeBefore = fs::status(native("q/data.dat")).permissions();
  const auto timeBefore = fs::last_write_time(native("q/data.dat"));
  // ACCESS keeps the file's content, mode and modification time as they were.
  EXPECT_TRUE(tool.ACCESS(win("q/data.dat")));
  EXPECT_EQ(contentOf("q/data.dat"), "payload");
  EXPECT_EQ(contentOf("q/data.CAS"), "unrelated") << "the old scratch name is left alone";
  EXPECT_EQ(fs::status(native("q/data.dat")).permissions(), modeBefore);
  EXPECT_EQ(fs::last_write_time(native("q/data.dat")), timeBefore);
  EXPECT_TRUE(tool.ACCESS(win("q/data.CAS")));

  file("q/ro.dat");
  fs::permissions(native("q/ro.dat"), fs::perms::owner_read | fs::perms::group_read);
  // A file without the owner write bit gives false, and its mode is kept.
  EXPECT_FALSE(tool.ACCESS(win("q/ro.dat")));
  EXPECT_EQ(fs::status(native("q/ro.dat")).permissions(), fs::perms::owner_read | fs::perms::group_read);
}

TEST_F(FileTool, AccessOfARunningProgramIsFalse) {
  // A copy of sleep under its own name, so that /proc can show when the child runs it.
  fs::copy_file("/bin/sleep", native("busy"));
  fs::permissions(native("busy"), fs::perms::owner_all);
  // While nothing runs it, the copy is accessible.
  EXPECT_TRUE(tool.ACCESS(win("busy")));

  const std::string program = native("busy");
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
  pid_t pid = 0;
  // Runs the copy as a child process with 30 as its argument.
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  // Bounded wait until the child runs our copy rather than still being the forked test.
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  const bool running = waitFor(std::chrono::seconds(10), [&] {
    std::error_code ec;
    return fs::read_symlink(exe, ec) == fs::path(program);
  });
  EXPECT_TRUE(running);
  if (running) {
    // While the program runs from the file, ACCESS is false.
    EXPECT_FALSE(tool.ACCESS(win("busy")));
  }

  // Once the child is killed and reaped within ten seconds, it no longer holds the file, and
  // ACCESS is true again.
  kill(pid, SIGKILL);
  int status = 0;
  const bool reaped =
      waitFor(std::chrono::seconds(10), [&] { return waitpid(pid, &status, WNOHANG) == pid; });
  ASSERT_TRUE(reaped);
  EXPECT_TRUE(tool.ACCESS(win("busy")));
}

TEST_F(FileTool, RemovedirWalksUpWhileFoldersAreEmpty) {
  dir("a/b/c");
  file("a/keep.txt");
  // c goes, then b, which is now empty; a still holds keep.txt and stays.
  tool.REMOVEDIR(win("a/b/c"));
  EXPECT_FALSE(exists("a/b"));
  EXPECT_TRUE(exists("a/keep.txt"));
}

TEST_F(FileTool, RemovedirStopsAtTheDriveRoot) {
  dir("drive/x/y");
  // VIX_DRIVES maps C: to the drive folder, which becomes the root of C:.
  ScopedEnv drives("VIX_DRIVES", "C:=" + native("drive"));
  // y and then x are removed, but the walk stops at the drive root though it is now empty.
  tool.REMOVEDIR(u"C:\\x\\y\\");
  EXPECT_FALSE(exists("drive/x"));
  EXPECT_TRUE(fs::is_directory(native("drive")));
}

TEST_F(FileTool, AttribSetsAndClearsReadOnly) {
  file("r.txt");
  // 1 clears the owner write bit, and the call without it gives the bit back.
  tool.ATTRIB(win("r.txt"), 1);
  EXPECT_EQ(fs::status(native("r.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
  tool.ATTRIB(win("r.txt"));
  EXPECT_NE(fs::status(native("r.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
  // A missing file raises nothing.
  EXPECT_NO_THROW(tool.ATTRIB(win("none.txt"), 1));
}

TEST_F(FileTool, DrivesAndFreeSpace) {
  ScopedEnv drives("VIX_DRIVES", "C:=" + root_);
  // A bare letter, a path on the drive and a lower-case letter give the same drive type.
  EXPECT_EQ(tool.DRIVETYPE(u"C"), tool.DRIVETYPE(u"C:\\Windows"));
  EXPECT_GE(tool.DRIVETYPE(u"c:"), 2);
  EXPECT_EQ(tool.DRIVETYPE(u"Q"), 1) << "an unmapped letter has no root";
  EXPECT_EQ(tool.DRIVETYPE(u""), 1);
  // A mapped drive has free space, while an unmapped letter or the empty name gives 0.
  EXPECT_GT(tool.FREESPACE(u"C:\\"), 0.0);
  EXPECT_EQ(tool.FREESPACE(u"Q"), 0.0);
  EXPECT_EQ(tool.FREESPACE(u""), 0.0);
}

TEST_F(FileTool, ShortnameOfAnExistingPathIsThePath) {
  file("Long Name.document");
  // For an existing name, SHORTNAME returns it unchanged, blank and long extension included; a
  // missing name raises the invalid-call error, not the library error.
  EXPECT_EQ(tool.SHORTNAME(win("Long Name.document")), win("Long Name.document"));
  EXPECT_THAT([&] { tool.SHORTNAME(win("none")); },
              testing::Throws<VixError>(testing::Property(&VixError::number, err::kInvalidCall)));
}

TEST_F(FileTool, NamesWithABackslashAreLeftOutOfListingsButGoWithTheTree) {
  // A native file and a native folder whose names hold a backslash; as Windows text, such a name
  // would read as a path.
  file("n/a\\b.txt");
  file("n/a/b.txt", "other");
  dir("n/c\\d");
  file("n/c\\d/e.txt");
  // Only n/a/b.txt is listed; the file and folder whose names hold a backslash are skipped, and so
  // is the file inside that folder.
  EXPECT_EQ(tool.CONTENT(folder("n") + u"*.*", false, true, false), listing({u"b.txt"}));
  // No .tmp file exists, so the quiet DELETE gives false.
  EXPECT_FALSE(tool.DELETE(folder("n") + u"*.tmp", false));
  // DELTREE still removes the entries with backslashes, and nothing of n is left.
  EXPECT_TRUE(tool.DELTREE(folder("n")));
  EXPECT_FALSE(exists("n"));
}

// Names that are no UTF-8 are their own files to every tool: listed each once under its own
// name, found, read, written, compared and deleted without touching a name that differs from it
// in a byte only.
TEST_F(FileTool, NamesThatAreNoUtf8AreEachTheirOwnFile) {
  const std::vector<std::string> names = {
      "Bericht-\xe4.txt",                       // Latin-1
      "Bericht-\xfc.txt",                       //
      "Bericht-\xc3\xa4.txt",                   // the same letter in UTF-8
      "Preis-\x80.txt",                         // CP1252
      "M\xc3\xa4-\xe4.txt",                     // both in one name
      "L" + std::string(250, '\xe4') + ".txt",  // 255 bytes
  };
  // Each file gets its own content, so each read shows which file it reached.
  for (size_t i = 0; i < names.size(); ++i) file("n/" + names[i], "content " + std::to_string(i));
  const Text n = folder("n");

  const std::vector<Text> listed = tool.CONTENT(n + u"*.*", false, false, false);
  // One entry per name, plus the empty first entry.
  ASSERT_EQ(listed.size(), names.size() + 1);
  std::set<std::string> seen;
  // Each listed name must convert back to its exact native bytes.
  for (size_t i = 1; i < listed.size(); ++i) seen.insert(toUtf8(listed[i]));
  EXPECT_EQ(seen, std::set<std::string>(names.begin(), names.end()));
  // ? matches one character, so the three Bericht names are listed, plus the empty entry.
  EXPECT_EQ(tool.CONTENT(n + u"Bericht-?.txt", false, false, false).size(), 4u);

  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    // Each name goes through fromUtf8 and must reach its own file with its own content and size.
    const Text name = n + fromUtf8(names[i]);
    EXPECT_TRUE(tool.EXISTS(name));
    EXPECT_EQ(toUtf8(tool.READBINARY(name)), "content " + std::to_string(i));
    EXPECT_EQ(tool.size(name), static_cast<int32_t>(("content " + std::to_string(i)).size()));
  }
  const Text first = n + fromUtf8(names[0]), second = n + fromUtf8(names[1]);
  // The second file is made an hour newer, so the two now differ and the second counts as newer.
  fs::last_write_time(native("n/" + names[1]),
                      fs::last_write_time(native("n/" + names[0])) + std::chrono::hours(1));
  EXPECT_TRUE(tool.DIFFERENT(first, second));
  EXPECT_EQ(tool.NEWER(second, first), 1);

  // A new name beside its twins in a byte.
  ASSERT_TRUE(tool.STOREBINARY(n + fromUtf8("Bericht-\xf6.txt"), u"neu"));
  EXPECT_EQ(contentOf("n/Bericht-\xf6.txt"), "neu");
  EXPECT_EQ(contentOf("n/" + names[0]), "content 0");
  // Deleting the first name leaves every other name, even those differing from it in one byte.
  ASSERT_TRUE(tool.DELETE(first));
  EXPECT_FALSE(exists("n/" + names[0]));
  for (size_t i = 1; i < names.size(); ++i) EXPECT_TRUE(exists("n/" + names[i])) << i;

  // A folder whose name is no UTF-8 is made and listed as it is.
  ASSERT_TRUE(tool.MAKEDIR(n + fromUtf8("Ordn\xe4r\\")));
  EXPECT_TRUE(fs::is_directory(native("n/Ordn\xe4r")));
  EXPECT_EQ(tool.CONTENT(n + u"*.*", true, false, false), listing({n + fromUtf8("Ordn\xe4r\\")}));
}
