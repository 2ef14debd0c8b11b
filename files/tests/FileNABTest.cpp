// The universal file format: the banner, property and hex sections written and read back item
// by item, the section rules and their errors, and the file interface of the format.
#include "corelib/cls_PropertyList.h"
#include "files/cls_File.h"
#include "files/cls_FileNAB.h"
#include "files/tests/FileFixture.h"
#include "testing/StorableFakes.h"

using namespace vix;
using vix::filetest::failureOf;

namespace {

// The exact bytes STOREINTRO writes with no arguments: the comment banner, a HEADER property
// section with Version 1, and two empty lines after each section, all with CRLF line ends.
constexpr char kIntro[] =
    "################################################################################\r\n"
    "# \r\n"
    "# Quillmark Universal File Format 3.0\r\n"
    "# Quillmark - the Vix suite\r\n"
    "# \r\n"
    "################################################################################\r\n"
    "\r\n"
    "\r\n"
    "properties HEADER {\r\n"
    "    Version = 1;\r\n"
    "    Content = \"kel-dat\";\r\n"
    "};\r\n"
    "\r\n"
    "\r\n";

// One READNEXT result. The defaulted == compares all four fields, so a whole read sequence can be
// checked with one EXPECT_EQ against a vector.
struct Item {
  int32_t type = 0;
  Text section, name;
  Variant value;
  bool operator==(const Item&) const = default;
};

// Lets gtest print an Item when an expectation on it fails.
std::ostream& operator<<(std::ostream& os, const Item& item) {
  return os << item.type << " [" << toUtf8(item.section) << "] " << toUtf8(item.name) << " = " << item.value;
}

class FileNAB : public vix::filetest::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    vix::testing::registerFakes();
  }

  // Every READNEXT result up to the end of the file.
  std::vector<Item> readAll(const std::string& pName) {
    cls_FileNAB nab;
    nab.OPENURL(win(pName), 1);
    std::vector<Item> items;
    Item item;
    for (int guard = 0; guard < 10000 && !nab.ENDOFFILE(); ++guard) {
      nab.READNEXT(item.type, item.section, item.name, item.value);
      items.push_back(item);
    }
    return items;
  }

  // Writes pData as the only block of hex section "Block" and reads it back. The writer lives in
  // its own scope, and its destruction without CLOSEURL has to close the section before the file
  // is read.
  Text hexRoundTrip(const Text& pData, std::string* pcBytes = nullptr) {
    {
      cls_FileNAB nab;
      nab.OPENURL(win("hex.nab"), 2);
      nab.STORESECTION(1, u"Block");
      nab.STOREHEX(pData);
    }
    // The raw file is captured only after the writer is gone, so it already holds the section end.
    if (pcBytes) *pcBytes = get("hex.nab");
    cls_FileNAB nab;
    nab.OPENURL(win("hex.nab"), 1);
    Item start, block;
    nab.READNEXT(start.type, start.section, start.name, start.value);
    EXPECT_EQ(start, (Item{1, u"Block", u"", Variant(u"")}));
    nab.READNEXT(block.type, block.section, block.name, block.value);
    // The line of two blanks of an empty block reads as an empty line: the section start
    // is all there is, and its value is the empty text.
    if (pData.empty()) {
      EXPECT_EQ(block, (Item{0, u"", u"", Variant(u"")}));
      return start.value.toText();
    }
    EXPECT_EQ(block.section, u"Block");
    EXPECT_TRUE(block.name.empty());
    return block.value.toText();
  }
};

// Byte i is i * 7 mod 256, for example 0, 7, 14 and then 245, 252, 3. Since 7 and 256 share no
// factor, the first 256 bytes are all different, so a byte in the wrong place changes the result.
Text bytesOf(size_t pCount) {
  std::string bytes;
  for (size_t i = 0; i < pCount; ++i) bytes += static_cast<char>(i * 7 % 256);
  return fromAnsi(bytes);
}

}  // namespace

TEST_F(FileNAB, IntroAndAHexSectionReadBackInOrder) {
  {
    cls_FileNAB nab;
    nab.OPENURL(win("a.nab"), 2);
    nab.STOREINTRO();
    nab.STORESECTION(1, u"Icon");
    nab.STOREHEX(fromAnsi("\x01\xff"));
    nab.CLOSEURL();
  }
  // The hex digits are upper case, two per byte, on a line indented by two blanks.
  EXPECT_EQ(get("a.nab"), std::string(kIntro) + "hex Icon {\r\n  01FF\r\n};\r\n\r\n\r\n");
  // Each section first reads as a start item with an empty name and value. After the last section
  // comes an item of type 0 with an empty section.
  const std::vector<Item> expected{
      {0, u"HEADER", u"", Variant(u"")},
      {0, u"HEADER", u"Version", Variant(int32_t(1))},
      {0, u"HEADER", u"Content", Variant(u"kel-dat")},
      {1, u"Icon", u"", Variant(u"")},
      {1, u"Icon", u"", Variant(fromAnsi("\x01\xff"))},
      {0, u"", u"", Variant(u"")},
  };
  EXPECT_EQ(readAll("a.nab"), expected);
}

TEST_F(FileNAB, IntroWithContentAndVersion) {
  cls_FileNAB nab;
  nab.OPENURL(win("a.nab"), 2);
  nab.STOREINTRO(u"Tab\there", 3);
  nab.CLOSEURL();
  // The tab is written in the format's escaped form, not as a raw tab, and it reads back as a tab.
  EXPECT_THAT(get("a.nab"), ::testing::HasSubstr("    Version = 3;\r\n    Content = \"Tab\x1f"
                                                 "AJhere\";\r\n"));
  const auto items = readAll("a.nab");
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[2].value, Variant(u"Tab\there"));
}

TEST_F(FileNAB, HexBlocksOfEverySize) {
  // 37 bytes fill one line of 74 digits, so the sizes sit just below, on and just above one and
  // two full lines.
  for (const size_t count : {0, 1, 36, 37, 38, 74, 75, 500}) {
    SCOPED_TRACE(count);
    const Text data = bytesOf(count);
    std::string bytes;
    EXPECT_EQ(hexRoundTrip(data, &bytes), data);
    // Lines of two blanks and up to 74 digits; a block that fills its last line (or none)
    // ends with a line of two blanks.
    const std::string body =
        bytes.substr(bytes.find("{\r\n") + 3, bytes.find("};") - bytes.find("{\r\n") - 3);
    size_t lines = 0, digits = 0;
    for (size_t at = 0; at < body.size();) {
      const size_t end = body.find("\r\n", at);
      const std::string line = body.substr(at, end - at);
      EXPECT_EQ(line.substr(0, 2), "  ");
      EXPECT_LE(line.size(), 76u);
      digits += line.size() - 2;
      ++lines;
      at = end + 2;
    }
    EXPECT_EQ(digits, count * 2);
    // Full lines come from count / 37, plus one more line: the partial line, or two blanks after a
    // full one. For example, 0 gives 1 line, 37 gives 2 (one full line and one blank), 75 gives 3
    // (37, 37 and 1 byte), and 500 gives 14.
    EXPECT_EQ(lines, count / 37 + 1);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // All 256 byte values survive the round trip unchanged.
  EXPECT_EQ(hexRoundTrip(fromAnsi(all)), fromAnsi(all));
  // A character outside the code page is written as "?".
  EXPECT_EQ(hexRoundTrip(u"\u4e00"), u"?");
}

TEST_F(FileNAB, SeveralBlocksInOneSectionReadBackAsOne) {
  const Text first = bytesOf(37), second = fromAnsi("\x10\x20\x30");
  {
    cls_FileNAB nab;
    nab.OPENURL(win("two.nab"), 2);
    nab.STORESECTION(1, u"Both");
    nab.STOREHEX(first);
    nab.STOREHEX(second);
  }
  // The first block fills its line, so a line of two blanks follows it before the second block's
  // digits.
  EXPECT_THAT(get("two.nab"), ::testing::EndsWith("\r\n  \r\n  102030\r\n};\r\n\r\n\r\n"));
  cls_FileNAB nab;
  nab.OPENURL(win("two.nab"), 1);
  Item start, block;
  nab.READNEXT(start.type, start.section, start.name, start.value);
  nab.READNEXT(block.type, block.section, block.name, block.value);
  // Blocks stored one after another in one section read back as one value joined in order.
  EXPECT_EQ(block, (Item{1, u"Both", u"", Variant(first + second)}));
  nab.READNEXT(block.type, block.section, block.name, block.value);
  EXPECT_EQ(block, (Item{0, u"", u"", Variant(u"")}));
  EXPECT_TRUE(nab.ENDOFFILE());
}

// Reading tolerates what a person might write. Comments and blank lines inside a section are
// skipped, and so is a "}" without ";". A section of an unknown kind is skipped with its content,
// as is a property outside any section. "HEX" may be upper case, and hex digits may be in either
// case.
TEST_F(FileNAB, HandWrittenFilesRead) {
  put("h.nab",
      "# comment\r\n"
      "properties P {\r\n"
      "  a = 1;\r\n"
      "\r\n"
      "# inside\r\n"
      "  b = \"x\";\r\n"
      "}\r\n"
      "strange S {\r\n"
      "  c = 3;\r\n"
      "};\r\n"
      "  d = 4;\r\n"
      "HEX lower {\r\n"
      "  0a0B0\r\n"
      "  cZz\r\n"
      "};\r\n"
      "properties Tail {\r\n"
      "  e = True\r\n");
  const std::vector<Item> expected{
      {0, u"P", u"", Variant(u"")},
      {0, u"P", u"a", Variant(int32_t(1))},
      {0, u"P", u"b", Variant(u"x")},
      {1, u"lower", u"", Variant(u"")},
      {1, u"lower", u"", Variant(fromAnsi(std::string("\x0a\x0b\x0c\x00", 4)))},
      {0, u"Tail", u"", Variant(u"")},
  };
  cls_FileNAB nab;
  nab.OPENURL(win("h.nab"), 1);
  Item item;
  for (const auto& want : expected) {
    nab.READNEXT(item.type, item.section, item.name, item.value);
    EXPECT_EQ(item, want);
  }
  // A line without its ";" in a property section.
  EXPECT_EQ(failureOf([&] { nab.READNEXT(item.type, item.section, item.name, item.value); }),
            "4000 READPROPERTY: No property in this line");
}

// In every case the first read returns the section start and the second read hits the broken line.
// A file that ends inside a hex block or inside an array fails the same way as reading past the
// end of the file.
TEST_F(FileNAB, ReadingFailsAtTheBrokenItem) {
  constexpr char kEnd[] = "4000 FILE_READ_LINE: Can't read from file. Access denied.";
  const struct {
    const char* what;
    std::string text;
    std::string failure;
  } cases[] = {
      {"a hex block without its end", "hex H {\r\n  0102\r\n", kEnd},
      {"an array larger than the file can hold",
       "properties A {\r\n    a.LBound = 0;\r\n    a.UBound = 99999999;\r\n    a.Item[0] = 1;\r\n};\r\n",
       kEnd},
      {"a line that is no property", "properties A {\r\n    a = 1\r\n};\r\n",
       "4000 READPROPERTY: No property in this line"},
      {"a line without a name or value", "properties A {\r\n    a;\r\n};\r\n",
       "4000 READPROPERTY: No property in this line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("bad.nab", c.text);
    cls_FileNAB nab;
    nab.OPENURL(win("bad.nab"), 1);
    Item item;
    nab.READNEXT(item.type, item.section, item.name, item.value);
    EXPECT_FALSE(item.section.empty());
    EXPECT_EQ(failureOf([&] { nab.READNEXT(item.type, item.section, item.name, item.value); }), c.failure);
  }
}

// One property of each value kind (integer, double, boolean, Nothing, array and text with a line
// break) reads back with the same name and value.
TEST_F(FileNAB, PropertiesOfEveryKind) {
  const VarArray list = VarArray::of({Variant(int32_t(7)), Variant(u"x")});
  const std::vector<std::pair<Text, Variant>> properties{
      {u"Count", Variant(int32_t(42))}, {u"Ratio", Variant(1.5)}, {u"On", Variant(false)},
      {u"Owner", Variant::nothing()},   {u"List", Variant(list)}, {u"Text", Variant(u"a\r\nb")},
  };
  {
    cls_FileNAB nab;
    nab.OPENURL(win("p.nab"), 2);
    nab.STORESECTION(0, u"Values");
    for (const auto& [name, value] : properties) nab.STORE(name, value);
  }
  const auto items = readAll("p.nab");
  // Two more items than properties: the section start and the end item.
  ASSERT_EQ(items.size(), properties.size() + 2);
  for (size_t i = 0; i < properties.size(); ++i) {
    EXPECT_EQ(items[i + 1], (Item{0, u"Values", properties[i].first, properties[i].second}));
  }
}

// Storing needs an open file and an open section of the right kind. Each wrong call raises error
// 4000, whose source names the call.
TEST_F(FileNAB, SectionRules) {
  cls_FileNAB nab;
  EXPECT_EQ(failureOf([&] { nab.STOREINTRO(); }),
            "4000 STOREINTRO: Can't write to file while file is closed.");
  nab.OPENURL(win("s.nab"), 2);
  const std::string noSection =
      "Can't store in an NAB while no section is specified. Use STORESECTION first.";
  EXPECT_EQ(failureOf([&] { nab.STORE(u"a", Variant(int32_t(1))); }), "4000 STORE: " + noSection);
  EXPECT_EQ(failureOf([&] { nab.STOREHEX(u"x"); }), "4000 STOREHEX: " + noSection);
  nab.STORESECTION(1, u"H");
  EXPECT_EQ(failureOf([&] { nab.STORE(u"a", Variant(int32_t(1))); }),
            "4000 STORE: Properties can only be stored in a property section!");
  nab.STORESECTION(0, u"P");  // ends the hex section first
  EXPECT_EQ(failureOf([&] { nab.STOREHEX(u"x"); }),
            "4000 STOREHEX: Hex data can only be stored in a hex section!");
  nab.STOREEND();
  nab.STOREEND();  // nothing open: nothing written
  EXPECT_EQ(failureOf([&] { nab.STORE(u"a", Variant(int32_t(1))); }), "4000 STORE: " + noSection);
  // A section of an unknown kind writes no start line, and storing into it fails. CLOSEURL still
  // ends it with "};", as the expected file shows.
  nab.STORESECTION(7, u"Other");  // no start line, takes nothing
  EXPECT_NE(failureOf([&] { nab.STORE(u"a", Variant(int32_t(1))); }), "");
  nab.STORECOMMENT(u"end");
  nab.CLOSEURL();
  EXPECT_EQ(get("s.nab"), "hex H {\r\n};\r\n\r\n\r\nproperties P {\r\n};\r\n\r\n\r\n# end\r\n};\r\n\r\n\r\n");

  // The banner on a file that cannot be written.
  cls_FileNAB reader;
  reader.OPENURL(win("s.nab"), 1);
  EXPECT_EQ(failureOf([&] { reader.STOREINTRO(); }),
            "4000 FILE_WRITE_NAB_INTRO: Can't write to file. Access denied.");
}

// A property section left open is ended with "};" and two empty lines when the object is destroyed
// or opened on another file. The new file is created empty.
TEST_F(FileNAB, ClosingWithASectionOpenEndsIt) {
  {
    cls_FileNAB nab;
    nab.OPENURL(win("c.nab"), 2);
    nab.STORESECTION(0, u"P");
    nab.STORE(u"a", Variant(int32_t(1)));
    // destroyed without CLOSEURL
  }
  EXPECT_EQ(get("c.nab"), "properties P {\r\n    a = 1;\r\n};\r\n\r\n\r\n");
  cls_FileNAB nab;
  nab.OPENURL(win("d.nab"), 2);
  nab.STORESECTION(1, u"H");
  nab.OPENURL(win("e.nab"), 2);  // reopening ends the section of the old file
  nab.CLOSEURL();
  EXPECT_EQ(get("d.nab"), "hex H {\r\n};\r\n\r\n\r\n");
  EXPECT_EQ(get("e.nab"), "");
}

// Opening in mode 0 or 6 reports success but creates no file. The section open in m.nab stays
// open, so STORE still writes into m.nab.
TEST_F(FileNAB, AnotherOpenModeLeavesTheSectionBeingWrittenOpen) {
  cls_FileNAB nab;
  nab.OPENURL(win("m.nab"), 2);
  nab.STORESECTION(0, u"P");
  for (const int32_t mode : {0, 6}) EXPECT_TRUE(nab.OPENURL(win("other.nab"), mode));
  nab.STORE(u"a", Variant(int32_t(1)));
  nab.CLOSEURL();
  EXPECT_EQ(get("m.nab"), "properties P {\r\n    a = 1;\r\n};\r\n\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(native("other.nab")));
}

// In the read modes 1 and 5, neither CLOSEURL nor destruction with a section half read adds a
// section end to the file.
TEST_F(FileNAB, ClosingAFileThatWasReadNeverWritesToIt) {
  const std::string text = "properties P {\r\n    a = 1;\r\n    b = 2;\r\n";
  for (const int32_t mode : {1, 5}) {
    SCOPED_TRACE(mode);
    put("r.nab", text);
    {
      cls_FileNAB nab;
      nab.OPENURL(win("r.nab"), mode);
      Item item;
      nab.READNEXT(item.type, item.section, item.name, item.value);
      nab.READNEXT(item.type, item.section, item.name, item.value);
      EXPECT_EQ(item.name, u"a");
      nab.CLOSEURL();
      nab.OPENURL(win("r.nab"), mode);
      nab.READNEXT(item.type, item.section, item.name, item.value);
      // destroyed with the section still open
    }
    EXPECT_EQ(get("r.nab"), text);
  }
}

// Through the tmp_FileIO interface, STORE writes a value as bare lines outside any section, while
// STOREPROPERTY writes an indented property line.
TEST_F(FileNAB, TheFileInterface) {
  {
    cls_FileNAB nab;
    nab.OPENURL(win("io.nab"), 2);
    tmp_FileIO& io = nab;
    VarArray pair = VarArray::of({Variant(int32_t(1)), Variant(int32_t(2))});
    io.STORE(pair);
    io.STOREPROPERTY(u"Indent", Variant(int32_t(0)), 0);
    nab.CLOSEURL();
  }
  // One array value: type, bounds and two elements, then the property line at four blanks.
  EXPECT_EQ(get("io.nab"), " 8204 \r\n 0 \r\n 1 \r\n 3 \r\n1\r\n 3 \r\n2\r\n    Indent = 0;\r\n");
  cls_FileNAB nab;
  nab.OPENURL(win("io.nab"), 1);
  tmp_FileIO& io = nab;
  // READ replaces the bounds and content of the array it is given: the earlier 5 to 9 array ends
  // up equal to the stored pair.
  VarArray back = VarArray::vector(5, 9);
  io.READ(back);
  EXPECT_EQ(back, VarArray::of({Variant(int32_t(1)), Variant(int32_t(2))}));
  Text name;
  Variant value;
  io.READPROPERTY(name, value, true);
  EXPECT_EQ(name, u"Indent");
  EXPECT_TRUE(io.ENDOFFILE());
}

// A property list stored into an open property section writes its name as ListName, then its
// entries, then ListEnd = True, all in that section.
TEST_F(FileNAB, APropertyListInAPropertySection) {
  cls_PropertyList list;
  list.NAME(u"Settings");
  list.add(u"Width", Variant(int32_t(640)));
  {
    cls_FileNAB nab;
    nab.OPENURL(win("l.nab"), 2);
    nab.STORESECTION(0, u"List");
    list.Data().STORE(nab);
  }
  const std::vector<Item> expected{
      {0, u"List", u"", Variant(u"")},
      {0, u"List", u"ListName", Variant(u"Settings")},
      {0, u"List", u"Width", Variant(int32_t(640))},
      {0, u"List", u"ListEnd", Variant(true)},
      {0, u"", u"", Variant(u"")},
  };
  EXPECT_EQ(readAll("l.nab"), expected);
}
