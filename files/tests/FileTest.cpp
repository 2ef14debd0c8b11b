/*
 * Tests cls_File on local files named by Windows-style paths across its open modes: 1 reads lines,
 * 2 writes a new file, 3 appends, 4 handles records and 5 handles bytes, while 0 and 6 change
 * nothing. Text is stored one byte per character, with CR LF after each stored line, and positions
 * count from 1. Each failing call raises a fixed text that failureOf captures. Output goes to a
 * temporary beside the target, which replaces the old file only at CLOSEURL, so write errors
 * surface there.
 */
#include "files/cls_File.h"

#include <filesystem>

#include "files/tests/FileFixture.h"

using namespace vix;
using ::testing::HasSubstr;
using vix::filetest::failureOf;

namespace {

class File : public vix::filetest::FileFixture {};

TEST_F(File, OutputThenInputLineByLine) {
  cls_File f;
  EXPECT_TRUE(f.OPENURL(win("a.txt"), 2));
  EXPECT_TRUE(f.OPENED());
  f.STORELINE(u"erste Zeile");
  Text rest = T("zweite ä");
  f.STOREDIRECT(rest);
  f.CLOSEURL();
  EXPECT_FALSE(f.OPENED());
  // STOREDIRECT adds no line end, and ä becomes the single byte 0xE4.
  EXPECT_EQ(get("a.txt"), "erste Zeile\r\nzweite \xe4");

  f.OPENURL(win("a.txt"), 1);
  // 13 bytes for the first line with CR LF plus 8 for the second give 21.
  EXPECT_EQ(f.size(), 21);
  Text line;
  f.READLINE(line);
  EXPECT_EQ(line, u"erste Zeile");
  // After 13 bytes have been read, the next position is 14.
  EXPECT_EQ(f.POSITION(), 14);
  EXPECT_FALSE(f.ENDOFFILE());
  f.READLINE(line);
  EXPECT_EQ(line, T("zweite ä"));
  EXPECT_TRUE(f.ENDOFFILE());
  // Reading past the end raises the access-denied text, not an end-of-file one.
  EXPECT_EQ(failureOf([&] { f.READLINE(line); }),
            "4000 FILE_READ_LINE: Can't read from file. Access denied.");
}

TEST_F(File, LineEndsAreCarriageReturnsWithAnOptionalLineFeed) {
  put("ends.txt", "a\rb\r\nc\nd\r\r\n");
  cls_File f;
  f.OPENURL(win("ends.txt"), 1);
  std::vector<Text> lines;
  while (!f.ENDOFFILE()) {
    Text line;
    f.READLINE(line);
    lines.push_back(line);
  }
  // A carriage return, with an optional line feed, ends a line; a lone line feed stays inside it,
  // and CR CR LF ends one line and then an empty one.
  EXPECT_EQ(lines, (std::vector<Text>{u"a", u"b", u"c\nd", u""}));
}

TEST_F(File, AppendCreatesAndExtends) {
  cls_File f;
  f.OPENURL(win("log.txt"), 3);
  f.STORELINE(u"1");
  f.CLOSEURL();
  f.OPENURL(win("log.txt"), 3);
  // Append opens at the end: the three bytes already there put the position at 4.
  EXPECT_EQ(f.POSITION(), 4);
  f.STORELINE(u"2");
  f.CLOSEURL();
  EXPECT_EQ(get("log.txt"), "1\r\n2\r\n");
}

TEST_F(File, RecordsAndBytesByPosition) {
  cls_File f;
  f.OPENURL(win("rec.bin"), 4);
  f.STOREBIN(2, u"second");
  // In mode 4 POSITION reports the record number last used.
  EXPECT_EQ(f.POSITION(), 2);
  f.STOREBIN(1, u"first");
  Variant record(Text(u"??????"));
  EXPECT_EQ(f.READBIN(2, record), u"");
  EXPECT_EQ(record, Variant(Text(u"second")));
  // Records are 128 bytes long, so record 2 starts at byte 128 and its 6 bytes end the file at
  // 134.
  EXPECT_EQ(f.size(), 128 + 6);
  f.CLOSEURL();

  f.OPENURL(win("bytes.bin"), 5);
  f.STOREBIN(1, u"ABCDEFGH");
  f.STOREBIN(3, u"cd");
  Variant two(int16_t(0));
  f.READBIN(1, two);
  // READBIN fills the Variant by its type: an int16 takes A then B, 0x41 and 0x42, as
  // little-endian 0x4241.
  EXPECT_EQ(two, Variant(int16_t(0x4241)));
  f.POSITION(3);
  EXPECT_EQ(f.READDIRECT(3), u"cdE");
  EXPECT_EQ(f.POSITION(), 6);
  f.POSITION(0);  // ignored
  EXPECT_EQ(f.POSITION(), 6);
  Variant past(int32_t(0));
  // An int32 from position 7 needs four bytes, but only two remain in the eight-byte file.
  EXPECT_EQ(failureOf([&] { f.READBIN(7, past); }),
            "4000 FILE_READ_BIN: Can't write to file. Access denied or end of file reached.");
  f.CLOSEURL();
  EXPECT_EQ(get("bytes.bin"), "ABcdEFGH");
}

TEST_F(File, ReadAllStartsAtTheFirstByteAndDirectReadsStopAtTheEnd) {
  put("all.txt", std::string("eins\r\nzwei\r\n\x01\x00", 14));
  cls_File f;
  f.OPENURL(win("all.txt"), 1);
  Text line;
  f.READLINE(line);
  // READALL starts from the first byte even after a line has been read.
  EXPECT_EQ(f.READALL(), fromAnsi(std::string("eins\r\nzwei\r\n\x01\x00", 14)));
  f.POSITION(12);
  EXPECT_EQ(f.READDIRECT(0), u"");
  // From position 12 only three of the 14 bytes remain, so five cannot be read, while a length of
  // 0 returns empty text.
  EXPECT_EQ(failureOf([&] { f.READDIRECT(5); }),
            "4000 FILE_READ_DIRECT: Can't write to file. Access denied or end of file reached.");
  EXPECT_EQ(f.READDIRECT(2), u"\n\x01");  // the failed read consumed nothing
}

TEST_F(File, ClosedObjectRaisesTheClosedTexts) {
  cls_File f;
  Text t;
  Variant v;
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { f.STOREDIRECT(t); }, "4000 FILE_STORE_DIRECT: Can't write to file while file is closed."},
      {[&] { f.STOREBIN(1, t); }, "4000 FILE_STORE_BIN: Can't write to file while file is closed."},
      {[&] { f.STORELINE(t); }, "4000 FILE_STORE_LINE: Can't write to file while file is closed."},
      {[&] { f.READLINE(t); }, "4000 FILE_READ_LINE: Can't read from file while file is closed."},
      {[&] { f.READDIRECT(1); }, "4000 FILE_READ_DIRECT: Can't read from file while file is closed."},
      {[&] { f.READBIN(1, v); }, "4000 FILE_READ_BIN: Can't read from file while file is closed."},
      {[&] { f.READALL(); }, "4000 FILE_READ_ALL: Cant't read from file while file is closed."},
      {[&] { f.POSITION(1); }, "4000 POSITION = : Can't set position while file is closed."},
  };
  // Each operation on a closed object raises its own text; size, POSITION and ENDOFFILE answer 0,
  // 0 and true, and CLOSEURL may be repeated.
  for (const auto& [call, expected] : cases) EXPECT_EQ(failureOf(call), expected);
  EXPECT_EQ(f.size(), 0);
  EXPECT_EQ(f.POSITION(), 0);
  EXPECT_TRUE(f.ENDOFFILE());
  f.CLOSEURL();
  f.CLOSEURL();
}

TEST_F(File, OperationsOfAnotherModeFail) {
  put("in.txt", "x\r\n");
  cls_File f;
  f.OPENURL(win("in.txt"), 1);
  EXPECT_EQ(failureOf([&] { f.STORELINE(u"y"); }),
            "4000 FILE_STORE_LINE: Can't write to file. Access denied.");
  EXPECT_EQ(failureOf([&] { f.STOREBIN(1, u"y"); }),
            "4000 FILE_STORE_BIN: Can't write to file. Access denied.");
  // Opening another file closes in.txt unchanged; in mode 2 both line reads and whole-file reads
  // are refused.
  f.OPENURL(win("out.txt"), 2);
  Text line;
  EXPECT_EQ(failureOf([&] { f.READLINE(line); }),
            "4000 FILE_READ_LINE: Can't read from file. Access denied.");
  EXPECT_EQ(failureOf([&] { f.READALL(); }),
            "4000 FILE_READ_ALL: Can't write to file. Access denied or end of file reached.");
  f.CLOSEURL();
  EXPECT_EQ(get("in.txt"), "x\r\n");
}

TEST_F(File, OtherModesDoNothingAndReopeningKeepsLocalFiles) {
  put("keep.txt", "k\r\n");
  put("next.txt", "n\r\n");
  cls_File f;
  f.OPENURL(win("keep.txt"), 1);
  // Modes 0 and 6 return true but leave keep.txt open at its start, as the next READLINE shows.
  EXPECT_TRUE(f.OPENURL(win("next.txt"), 0));
  EXPECT_TRUE(f.OPENURL(win("next.txt"), 6));
  Text line;
  f.READLINE(line);
  EXPECT_EQ(line, u"k");
  f.OPENURL(win("next.txt"), 1);
  f.OPENURL(win("keep.txt"), 1);
  f.CLOSEURL();
  EXPECT_EQ(get("keep.txt"), "k\r\n");
  EXPECT_EQ(get("next.txt"), "n\r\n");
}

TEST_F(File, OpeningFailuresAreTheFileSystemsErrors) {
  cls_File f;
  EXPECT_THAT(failureOf([&] { f.OPENURL(win("missing.txt"), 1); }), HasSubstr("53 "));
  EXPECT_THAT(failureOf([&] { f.OPENURL(win("no/such/folder.txt"), 2); }), HasSubstr("76 "));
  EXPECT_FALSE(f.OPENED());
  // Names are found without regard to case; a new one keeps its case.
  put("Data.TXT", "d\r\n");
  f.OPENURL(u"" + win("") + u"\\DATA.txt", 1);
  EXPECT_EQ(f.READALL(), u"d\r\n");
}

TEST_F(File, OutputReplacesTheOldFileOnlyAtClose) {
  put("doc.txt", "old");
  cls_File f;
  f.OPENURL(win("doc.txt"), 2);
  f.STORELINE(u"new");
  // Until CLOSEURL the new text sits in the temporary, so the file still reads old.
  EXPECT_EQ(get("doc.txt"), "old");
  f.CLOSEURL();
  EXPECT_EQ(get("doc.txt"), "new\r\n");
  // Nothing but the file itself remains in the folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(scratch_)) names.push_back(e.path().filename());
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("doc.txt", "temp"));
}

TEST_F(File, AFailedReplacementIsReportedAndKeepsTheOldFile) {
  put("doc.txt", "old");
  cls_File f;
  f.OPENURL(win("doc.txt"), 2);
  f.STORELINE(u"new");
  // The temporary beside it vanishes before the close can rename it.
  for (const auto& e : std::filesystem::directory_iterator(scratch_)) {
    // The temporary is found by its name starting with .doc.txt; deleting it makes the replacement
    // at close fail.
    if (e.path().filename().string().rfind(".doc.txt", 0) == 0) std::filesystem::remove(e.path());
  }
  EXPECT_NE(failureOf([&] { f.CLOSEURL(); }), "");
  // The object ends up closed even though CLOSEURL raised.
  EXPECT_FALSE(f.OPENED());
  EXPECT_EQ(get("doc.txt"), "old");
}

TEST_F(File, AWriteThatCannotReachTheDiskIsReportedAtClose) {
  cls_File f;
  // /dev/full lets the file be opened, but its failed write is only reported when CLOSEURL runs.
  f.OPENURL(winpath::toWindows("/dev/full"), 3);
  f.STORELINE(u"lost");
  EXPECT_THAT(failureOf([&] { f.CLOSEURL(); }), HasSubstr("61 "));
}

TEST_F(File, TheFileInterfaceIndentsByFourAndStoresEveryElement) {
  cls_File f;
  f.OPENURL(win("io.txt"), 2);
  tmp_FileIO& io = f;
  io.STOREPROPERTY(u"Name", Variant(int32_t(1)), 0);
  // Through the tmp_FileIO reference STOREPROPERTY indents by four spaces; called on cls_File
  // directly it does not, as the expected text shows.
  f.STOREPROPERTY(u"Name", Variant(int32_t(1)), 0);
  VarArray two = VarArray::of({Variant(int32_t(1)), Variant(int32_t(2))});
  io.STORE(two);
  f.CLOSEURL();
  EXPECT_EQ(get("io.txt"), "    Name = 1;\r\nName = 1;\r\n 3 \r\n1\r\n 3 \r\n2\r\n");
}

}  // namespace
