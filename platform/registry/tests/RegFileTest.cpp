/*
 * Tests .reg file import and export against what Windows regedit does with the same files.
 * importReg parses a file's bytes into the registry and reports per-line ImportIssue entries, each
 * with a line number and whether the line was passed over. exportReg and exportRegFile write a
 * subtree back in the version 5 or the REGEDIT4 format. Most tests open a fresh TempStore, import
 * a small file, and compare the outcome as text through the helpers dump, value, issues and
 * skippedLines, so a whole subtree or result is checked in one expectation. The last tests cover
 * files: the mode a replaced export keeps, and the temporary an interrupted export leaves until
 * the next export clears it.
 */
#include "platform/registry/RegFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/TemporaryBeside.h"
#include "testing/MidFileKill.h"
#include "testing/RunProcess.h"
#include "testing/TempStore.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::registry;
using vix::testing::TempStore;

namespace {

// Produces a file as regedit writes version 5: the byte-order mark FF FE, then every char16_t unit
// low byte first. For u"A" the result is FF FE 41 00.
std::string utf16File(const Text& text) {
  std::string out("\xFF\xFE");
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The whole tree below a key as text: one line per key and per value, bytes in hex.
void dump(Registry& reg, HKEY key, const std::string& path, std::string* out) {
  *out += "[" + path + "]\n";
  // Values are written before child keys, in the order listValues returns them. The expected
  // strings in the tests list values by name ("after" before "first"), so they rely on that order.
  std::vector<ValueEntry> values;
  EXPECT_EQ(reg.listValues(key, &values), kSuccess);
  for (const ValueEntry& v : values) {
    *out += toUtf8(v.name) + "=" + std::to_string(v.type) + ":";
    // Each byte becomes two lowercase hex digits, high half first. A REG_SZ "1" stored as 31 00
    // prints as "name=1:3100", where the 1 before the colon is its type.
    for (unsigned char b : v.data) *out += "0123456789abcdef"[b >> 4], *out += "0123456789abcdef"[b & 15];
    *out += "\n";
  }
  std::vector<Text> children;
  EXPECT_EQ(reg.listKeys(key, &children), kSuccess);
  for (const Text& c : children) {
    HKEY sub = 0;
    // An ASSERT inside a void helper returns only from this call. A child that fails to open ends
    // that branch while the outer dump and the test go on.
    ASSERT_EQ(reg.openKey(key, c, &sub), kSuccess);
    dump(reg, sub, path + "\\" + toUtf8(c), out);
    reg.closeKey(sub);
  }
}

std::string dump(Registry& reg, HKEY hive, const Text& subKey) {
  HKEY key = 0;
  // "(missing)" lets a test check that a subtree is gone with the same string comparison it uses
  // for a present one.
  if (reg.openKey(hive, subKey, &key) != kSuccess) return "(missing)";
  std::string out;
  dump(reg, key, toUtf8(subKey), &out);
  reg.closeKey(key);
  return out;
}

// Every issue of an import, one per line: "4 skipped: ..." or "7: ...".
std::string issues(const ImportResult& r) {
  std::string out;
  for (const ImportIssue& i : r.issues)
    out += std::to_string(i.line) + (i.skipped ? " skipped: " : ": ") + i.message + "\n";
  return out;
}

// The line numbers of the skipped lines, "4 5".
std::string skippedLines(const ImportResult& r) {
  std::string out;
  // Only skipped lines are listed, separated by single blanks and with no trailing blank, so ""
  // means nothing was passed over.
  for (const ImportIssue& i : r.issues)
    if (i.skipped) out += (out.empty() ? "" : " ") + std::to_string(i.line);
  return out;
}

// Reads one value with its own open and close, so callers need no key handle.
ValueEntry value(Registry& reg, HKEY hive, const Text& subKey, const Text& name) {
  HKEY key = 0;
  ValueEntry v;
  // 0xFFFFFFFF marks "not there", both when the key does not open and when the query fails. A
  // value really stored with type 0xFFFFFFFF would look the same, which is why DataAndNames uses
  // its own marker.
  v.type = 0xFFFFFFFF;
  if (reg.openKey(hive, subKey, &key) != kSuccess) return v;
  if (reg.queryValue(key, name, &v.type, &v.data) != kSuccess) v.type = 0xFFFFFFFF;
  reg.closeKey(key);
  return v;
}

}  // namespace

// One UTF-16 file with CRLF line ends covers every value form: escaped quotes and backslashes in
// text, a comment after dword data, hex data continued onto a second line, text types given as
// hex, an unknown numeric type, and blanks around a quoted name and its "=".
TEST(RegFile, Version5FileWithEveryValueType) {
  TempStore store;
  auto reg = store.open();
  const Text file =
      T("Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; settings of the fixture\r\n"
        "[HKEY_CURRENT_USER\\Software\\Fix]\r\n"
        "@=\"Standard\"\r\n"
        "\"Text\"=\"say \\\"hi\\\" C:\\\\Vix ä\"\r\n"
        "\"Dword\"=dword:0000001F ; a comment\r\n"
        "\"Bin\"=hex:00,ff,\\\r\n"
        "  10\r\n"
        "\"Expand\"=hex(2):25,00,50,00,e4,00,00,00\r\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"Qword\"=hex(b):08,07,06,05,04,03,02,01\r\n"
        "\"None\"=hex(0):\r\n"
        "\"Odd\"=hex(1234abcd):01\r\n"
        "  \"Spaced\" = \"x\"\r\n"
        "[HKCR\\.txt]\r\n"
        "@=\"txtfile\"\r\n");
  // The bytes are handed over as they would be read from disk; the FF FE mark at the start is what
  // makes them UTF-16.
  const ImportResult r = importReg(*reg, utf16File(file));
  ASSERT_TRUE(r.ok) << issues(r);
  EXPECT_EQ(issues(r), "");
  struct Case {
    Text name;
    uint32_t type;
    std::string data;
  };
  // The empty name is the default value written as "@". Hex(2) and hex(7) data given as UTF-16
  // pairs is expected narrowed to one byte per unit: the eight bytes 25,00,50,00,e4,00,00,00
  // become the four bytes of "Expand".
  const Case cases[] = {
      {u"", kRegSz, stringData(u"Standard")},
      {u"Text", kRegSz, stringData(T("say \"hi\" C:\\Vix ä"))},
      {u"Dword", kRegDword, dwordData(0x1F)},
      {u"Bin", kRegBinary, std::string("\x00\xff\x10", 3)},
      {u"Expand", kRegExpandSz, std::string("%P\xE4\0", 4)},
      {u"Multi", kRegMultiSz, std::string("a\0b\0\0", 5)},
      {u"Qword", kRegQword, qwordData(0x0102030405060708ull)},
      {u"None", kRegNone, ""},
      {u"Odd", 0x1234abcd, "\x01"},
      {u"Spaced", kRegSz, stringData(u"x")},
  };
  for (const Case& c : cases) {
    const ValueEntry v = value(*reg, kCurrentUser, u"Software\\Fix", c.name);
    EXPECT_EQ(v.type, c.type) << toUtf8(c.name);
    EXPECT_EQ(v.data, c.data) << toUtf8(c.name);
  }
  // A key written under HKCR is expected below HKLM\Software\Classes; the value is looked up
  // there.
  EXPECT_EQ(value(*reg, kLocalMachine, u"Software\\Classes\\.txt", u"").data, stringData(u"txtfile"));
}

// Every encoding and line-end style must store the same five bytes: "K", the umlaut as one byte,
// "ln" and a NUL. UTF-8 and UTF-16 text is narrowed, and text data gets its terminating NUL.
TEST(RegFile, EncodingsOfTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"REGEDIT4 in ANSI", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Enc]\r\n\"T\"=\"K\xF6ln\"\r\n"},
      {"UTF-8 without mark", "REGEDIT4\n[HKEY_CURRENT_USER\\Enc]\n\"T\"=\"K\xC3\xB6ln\"\n"},
      {"UTF-8 with mark",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Enc]\n\"T\"=\"K\xC3\xB6ln\"\n"},
      {"UTF-16LE with mark",
       utf16File(
           T("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Enc]\r\n\"T\"=\"Köln\"\r\n"))},
      // Windows reads lines that end in a CR alone, as old Mac editors write them.
      {"CR-only line ends", "REGEDIT4\r\r[HKEY_CURRENT_USER\\Enc]\r\"T\"=\"K\xF6ln\"\r"},
      {"CR-only in UTF-16",
       utf16File(T("Windows Registry Editor Version 5.00\r[HKEY_CURRENT_USER\\Enc]\r\"T\"=\"Köln\""))},
  };
  // Each case gets its own store, so a value left by one case cannot satisfy the next case's
  // check.
  for (const Case& c : cases) {
    TempStore store;
    auto reg = store.open();
    const ImportResult r = importReg(*reg, c.bytes);
    ASSERT_TRUE(r.ok) << c.what << ": " << issues(r);
    EXPECT_EQ(issues(r), "") << c.what;
    EXPECT_EQ(value(*reg, kCurrentUser, u"Enc", u"T").data, std::string("K\xF6ln\0", 5)) << c.what;
  }
  // In a REGEDIT4 file hex(2) bytes are ANSI already and stay as they are.
  TempStore store;
  auto reg = store.open();
  // In version 5 the hex(2) bytes are UTF-16 pairs and are halved. Here the three bytes 25,50,00
  // must stay three bytes.
  ASSERT_TRUE(importReg(*reg, "REGEDIT4\n[HKEY_CURRENT_USER\\Enc]\n\"E\"=hex(2):25,50,00\n").ok);
  EXPECT_EQ(value(*reg, kCurrentUser, u"Enc", u"E").data, std::string("%P\0", 3));
}

// "[-key]" removes a whole subtree, "name"=- removes one value, and removing what was never there
// is no issue at all.
TEST(RegFile, DeletionsOfKeysAndValues) {
  TempStore store;
  auto reg = store.open();
  ASSERT_TRUE(importReg(*reg,
                        "REGEDIT4\n"
                        "[HKEY_CURRENT_USER\\Software\\Gone\\Deep\\Deeper]\n\"v\"=\"1\"\n"
                        "[HKEY_CURRENT_USER\\Software\\Kept]\n\"old\"=\"1\"\n\"stay\"=\"1\"\n")
                  .ok);
  // The continued hex value under the deleted key spans two lines, and both are consumed silently
  // rather than reported, as the empty issues check below requires.
  const ImportResult r = importReg(*reg,
                                   "REGEDIT4\n"
                                   "[-HKEY_CURRENT_USER\\Software\\Gone]\n"
                                   "\"ignored\"=hex:01,\\\n  02\n"  // values of a deleted key are skipped
                                   "[-HKEY_CURRENT_USER\\Software\\NeverWasThere]\n"
                                   "[HKEY_CURRENT_USER\\Software\\Kept]\n"
                                   "\"old\"=-\n"
                                   "\"notThere\"=-\n");
  ASSERT_TRUE(r.ok) << issues(r);
  EXPECT_EQ(issues(r), "");
  // Gone goes with all of its deeper keys, Kept loses only "old", and Software itself stays.
  EXPECT_EQ(dump(*reg, kCurrentUser, u"Software"), "[Software]\n[Software\\Kept]\nstay=1:3100\n");
  // A hive root is never deleted: the line is passed over like any line that cannot be obeyed.
  const ImportResult root = importReg(*reg, "REGEDIT4\n[-HKEY_CURRENT_USER]\n[-HKEY_CURRENT_USER\\\\]\n");
  EXPECT_TRUE(root.ok);
  // Both root deletions are only passed over: the import still reports ok, and the tree below is
  // unchanged.
  EXPECT_EQ(skippedLines(root), "2 3");
  EXPECT_EQ(dump(*reg, kCurrentUser, u"Software"), "[Software]\n[Software\\Kept]\nstay=1:3100\n");
}

// Each malformed value line must be passed over alone, with the import still ok and the good
// values on either side stored.
TEST(RegFile, AMalformedValueLineCostsOnlyThatLine) {
  struct Case {
    std::string line;
    int skipped;  // the number of the line reported as skipped in the file below
  };
  // Windows passes over each of these lines, imports the rest and still exits 0. Lines 1-3 are
  // good, the case follows as line 4 (its continuation, if any, as line 5), then a good value.
  const Case cases[] = {
      {"#comment", 4},                   // "#" starts no comment but an unreadable line
      {"#\"v\"=\"x\"", 4},               // nor a value
      {"\"v\"=\"x\"#c", 4},              // "#" after a value is text that does not belong
      {"\"v\"=\"x\"  #c", 4},            //
      {"\"v\"=\"foo\"bar\"", 4},         // text after the closing quote
      {"\"d\"=dword:123456789", 4},      // more than 8 hex digits
      {"\"d\"=dword:000000001", 4},      // even with leading zeros
      {"\"d\"=dword:", 4},               // no digits
      {"\"d\"=dword:12zz", 4},           //
      {"\"d\"=dword:0x123", 4},          // no "0x"
      {"\"d\"=dword:123 456", 4},        //
      {"\"d\"=dword:1234 #5678", 4},     // only ";" starts a comment
      {"\"d\"=dword:1234\\", 4},         // dword data does not continue
      {"\"h\"=hex:01,zz", 4},            //
      {"\"h\"=hex:25,100,00", 4},        // a byte of three digits
      {"\"h\"=hex:01,\\\n  02,1ff", 5},  // the bad byte is on the continuation line
      {"\"h\"=hex(2):25,00  #c", 4},     //
      {"\"h\"=hex(xyz):01", 4},          //
      {"\"h\"=hex(100000000):01", 4},    // a type above 32 bits
      {"\"h\"=hex(0x2):01", 4},          //
      {"\"h\"=hex(2:01", 4},             //
      {"\"h\"=hex;01", 4},               //
      {"\"s\"=\"unterminated", 4},       // an unterminated quote
      {"\"s\"=\"a\\0\"", 4},             // the escape \0
      {"\"s\"=\"a\" trailing", 4},       //
      {"\"s\"=\"Test \\\n Value\"", 4},  // text does not continue; line 5 then is junk, too
      {"\"unterminated=\"a\"", 4},       // the name's closing quote is missing
      {"\"n\\0\"=\"a\"", 4},             // a name with the escape \0
      {"NameNoQuotes=\"a\"", 4},         //
      {"\"n\" \"a\"", 4},                // no "="
      {"\"n\"=", 4},                     // no data
      {"\"n\"=Asdf\"", 4},               //
      {"\"n\"=- x", 4},                  // text after the "-" of a deletion
      {"\"n\"=-\"junk\"", 4},            //
      {"\"n\"=- #c", 4},                 //
      {"\"n\"=word:1", 4},               //
      {"garbage", 4},                    //
  };
  // A fresh store per case keeps "first" and "after" from earlier cases out of the final dump.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempStore store;
    auto reg = store.open();
    const std::string file =
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\M]\n\"first\"=\"1\"\n" + c.line +
        "\n\"after\"=\"1\"\n";
    const ImportResult r = importReg(*reg, file);
    EXPECT_TRUE(r.ok) << issues(r);
    // Only the first issue is checked, because some cases yield more; the unterminated continued
    // text also makes its next line junk.
    ASSERT_FALSE(r.issues.empty());
    EXPECT_EQ(r.issues[0].line, c.skipped);
    EXPECT_TRUE(r.issues[0].skipped);
    EXPECT_FALSE(r.issues[0].message.empty());
    EXPECT_EQ(value(*reg, kCurrentUser, u"Software\\M", u"first").data, stringData(u"1"));
    EXPECT_EQ(value(*reg, kCurrentUser, u"Software\\M", u"after").data, stringData(u"1"));
    // Nothing of the bad line was stored.
    EXPECT_EQ(dump(*reg, kCurrentUser, u"Software\\M"), "[Software\\M]\nafter=1:3100\nfirst=1:3100\n");
  }
  // The reasons, and a line number after continuation lines that counts them.
  TempStore store;
  auto reg = store.open();
  const ImportResult r =
      importReg(*reg,
                "REGEDIT4\n\"v\"=\"1\"\n[HKEY_CURRENT_USER\\X]\n\"h\"=hex:01,\\\n 02,\\\n 03\nbad\n"
                "\"h\"=hex:01,\\\n zz\n");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(
      issues(r),
      "2 skipped: The value stands before any key.\n"
      "7 skipped: The line is neither a key nor a value.\n"
      "9 skipped: The hex data holds something other than bytes. (in the value that begins on line 8)\n");
  EXPECT_EQ(value(*reg, kCurrentUser, u"X", u"h").data, "\x01\x02\x03");
}

// A key line that cannot be opened costs that line and every value up to the next key line, which
// opens normally again.
TEST(RegFile, AMalformedKeyLineCostsTheValuesUpToTheNextKey) {
  // Windows passes over these key lines and the values below them, and imports the rest.
  const char* const cases[] = {
      "[HKEY_CURRENT_USER\\Software\\Bad",       // no closing bracket
      "[HKEY_CURRENT_USER\\Software\\Bad] x",    //
      "[HKEY_NOWHERE\\Software]",                // an unknown root
      "[HKEY_CURRENT_USERS\\Software\\M]",       //
      "[\\HKEY_CURRENT_USER\\Software\\M]",      //
      "[ HKEY_CURRENT_USER\\Software\\M]",       // a blank before the root
      "[\tHKEY_CURRENT_USER\\Software\\M]",      //
      "[- HKEY_CURRENT_USER\\Software\\M]",      // and after the "-" of a deletion
      "[ -HKEY_CURRENT_USER\\Software\\M]",      //
      "[-\tHKEY_CURRENT_USER\\Software\\M]",     //
      "[HKEY_CURRENT_USER\\Software\\\\Twice]",  // an empty name inside the path
      "[-HKEY_CURRENT_USER\\Software\\\\M]",     //
      "[-HKEY_CURRENT_USER]",                    // a hive root is never deleted
  };
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    TempStore store;
    auto reg = store.open();
    const std::string file = std::string("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\M]\n\"first\"=\"1\"\n") +
                             line + "\n\"lost\"=\"1\"\n[HKEY_CURRENT_USER\\Software\\N]\n\"after\"=\"1\"\n";
    const ImportResult r = importReg(*reg, file);
    EXPECT_TRUE(r.ok) << issues(r);
    EXPECT_EQ(skippedLines(r), "4 5") << issues(r);
    ASSERT_EQ(r.issues.size(), 2u);
    // The skipped value's message names the key line it belonged to, so the two issues can be
    // linked.
    EXPECT_EQ(r.issues[1].message, "The value belongs to the key on line 4, which was not opened.");
    EXPECT_EQ(dump(*reg, kCurrentUser, u"Software"),
              "[Software]\n[Software\\M]\nfirst=1:3100\n[Software\\N]\nafter=1:3100\n");
  }
}

// Hex data continues after a comma followed by a backslash. These cases pin down what counts as a
// continuation, what ends the data, and which lines are lost when it goes wrong.
TEST(RegFile, ContinuedHexData) {
  struct Case {
    const char* windows;  // what Windows does
    std::string lines;    // below "[HKEY_CURRENT_USER\C]" on line 2, the value "v" first
    std::string data;     // of "v"; "-" when it is not imported
    std::string skipped;  // line numbers
    bool w = false;       // the value "w" that may follow is imported
  };
  // Two rules decide most of these outcomes. A comma must come straight before the backslash. Once
  // data continues, the next non-blank line that is not a comment is taken as data even if it
  // looks like a value or a key.
  const Case cases[] = {
      {"a comment after the backslash continues", "\"v\"=hex:11,22,\\;c\n  33,\\ ;c\n  44\n",
       "\x11\x22\x33\x44", ""},
      {"blanks around the backslash", "\"v\"=hex:11,  \\\t ;c\n  22\n", "\x11\x22", ""},
      {"a comment line inside is passed over", "\"v\"=hex:11,\\\n;c\n  ;c\n  22\n", "\x11\x22", ""},
      {"blank lines inside are passed over", "\"v\"=hex:11,\\\n\n \t\n  22,\\\n\n  33\n", "\x11\x22\x33", ""},
      {"a backslash at the end of the file keeps the data", "\"v\"=hex:11,22,\\", "\x11\x22", ""},
      {"also after blank lines", "\"v\"=hex:11,\\\n  22,\\\n\n", "\x11\x22", ""},
      {"data right after the colon may continue", "\"v\"=hex:\\\n  11,22\n", "\x11\x22", ""},
      {"a trailing comma without a backslash ends the data", "\"v\"=hex:11,\\\n  22,\n  33\n", "\x11\x22",
       "5"},
      {"no comma before the backslash drops the value", "\"v\"=hex:11,22\\\n,33\n", "-", "3 4"},
      {"and reads the next line on its own", "\"v\"=hex:11,22\\\n\"w\"=\"x\"\n", "-", "3", true},
      {"a blank before the backslash is no comma", "\"v\"=hex:11,22  \\  ;c\n  33\n", "-", "3 4"},
      {"a value line is taken as data", "\"v\"=hex:11,\\\n\"w\"=\"x\"\n", "-", "4"},
      {"after a comment line, too", "\"v\"=hex:11,\\\n;c\n\"w\"=\"x\"\n", "-", "5"},
      {"a key line is taken as data", "\"v\"=hex:11,\\\n[HKEY_CURRENT_USER\\D]\n\"w\"=\"x\"\n", "-", "4",
       true},
      {"a \"#\" line is data and costs the value", "\"v\"=hex:11,\\\n  #c\n  22\n", "-", "4 5"},
      {"so is \"#\" after the backslash", "\"v\"=hex:11,\\#c\n  22\n", "-", "3 4"},
      {"a line of a backslash alone", "\"v\"=hex:11,\\\n  \\\n  22\n", "-", "4 5"},
      {"two backslashes", "\"v\"=hex:11,\\\\\n  22\n", "-", "3 4"},
      {"a backslash inside the data", "\"v\"=hex:11\\,22\n", "-", "3"},
      {"a comma alone before the backslash", "\"v\"=hex:,\\\n  22\n", "-", "3 4"},
      {"an empty byte on the continuation line", "\"v\"=hex:11,\\\n  ,22\n", "-", "4"},
      {"a slash is no backslash", "\"v\"=hex:11,/\n  22\n", "-", "3 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    TempStore store;
    auto reg = store.open();
    const ImportResult r = importReg(*reg, "REGEDIT4\n[HKEY_CURRENT_USER\\C]\n" + c.lines);
    EXPECT_TRUE(r.ok) << issues(r);
    EXPECT_EQ(skippedLines(r), c.skipped) << issues(r);
    const ValueEntry v = value(*reg, kCurrentUser, u"C", u"v");
    // "-" means "v" must be absent, not stored with only the bytes read before the error.
    if (c.data == "-") {
      EXPECT_EQ(v.type, 0xFFFFFFFF);
    } else {
      EXPECT_EQ(v.type, kRegBinary);
      EXPECT_EQ(v.data, c.data);
    }
    // What the continuation took as data is never imported on its own; a key line taken so
    // leaves the key before it open.
    EXPECT_EQ(value(*reg, kCurrentUser, u"C", u"w").type, c.w ? kRegSz : 0xFFFFFFFF);
    // D is never opened, because a key line swallowed as data is never taken as a key. "w" below
    // it therefore exists in neither key.
    EXPECT_EQ(value(*reg, kCurrentUser, u"D", u"w").type, 0xFFFFFFFF);
  }
}

// Text types (hex(1), hex(2), hex(7)) get one NUL appended when their data does not already end in
// one; other types and empty data are stored exactly. In version 5, UTF-16 data is narrowed first:
// 25,00,50,00,41,00 becomes "%PA" and then the NUL, four bytes.
TEST(RegFile, TextDataGetsItsTerminatingNul) {
  struct Case {
    const char* windows;
    bool version5;
    std::string line;  // the value "v"
    uint32_t type;
    std::string data;
  };
  const std::string line = "Line";
  const Case cases[] = {
      {"hex(2) without NUL gets one", false, "hex(2):25,50,41,54,48,25", kRegExpandSz,
       std::string("%PATH%\0", 7)},
      {"also with a trailing comma", false, "hex(2):25,50,41,54,48,25,", kRegExpandSz,
       std::string("%PATH%\0", 7)},
      {"hex(2) with its NUL stays", false, "hex(2):25,50,41,54,48,25,00", kRegExpandSz,
       std::string("%PATH%\0", 7)},
      {"hex(7) without NUL gets one", false, "hex(7):4c,69,6e,65", kRegMultiSz, std::string("Line\0", 5)},
      {"hex(7) with one NUL stays", false, "hex(7):4c,69,6e,65,00", kRegMultiSz, std::string("Line\0", 5)},
      {"hex(7) with two stays", false, "hex(7):4c,69,6e,65,00,00", kRegMultiSz, std::string("Line\0\0", 6)},
      {"hex(1) without NUL gets one", false, "hex(1):61,62", kRegSz, std::string("ab\0", 3)},
      {"empty data stays empty", false, "hex(1):", kRegSz, ""},
      {"empty hex(7)", false, "hex(7):", kRegMultiSz, ""},
      {"hex(0) gets none", false, "hex(0):56,61", kRegNone, "Va"},
      {"hex(100) gets none", false, "hex(100):25,50", 0x100, "%P"},
      {"binary gets none", false, "hex:61,62", kRegBinary, "ab"},
      {"data ended by a comment gets one", false, "hex(7):4c,69,\\;c\n  6e,65,;c", kRegMultiSz,
       std::string("Line\0", 5)},
      {"data ended by the end of the file", false, "hex(2):25,50,\\", kRegExpandSz, std::string("%P\0", 3)},
      {"UTF-16 hex(2) without NUL gets one", true, "hex(2):25,00,50,00,41,00", kRegExpandSz,
       std::string("%PA\0", 4)},
      {"UTF-16 hex(2) with its NUL stays", true, "hex(2):25,00,50,00,00,00", kRegExpandSz,
       std::string("%P\0", 3)},
      {"UTF-16 hex(7) without NUL gets one", true, "hex(7):4c,00,69,00", kRegMultiSz, std::string("Li\0", 3)},
      {"UTF-16 hex(1) with a NUL first", true, "hex(1):00,00,61,00,62,00", kRegSz, std::string("\0ab\0", 4)},
      {"UTF-16 hex(1) of NULs only", true, "hex(1):00,00,00,00", kRegSz, std::string("\0\0", 2)},
      {"UTF-16 hex(0) gets none", true, "hex(0):56,00", kRegNone, std::string("V\0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    TempStore store;
    auto reg = store.open();
    // The file is plain bytes in both cases. Only the header decides whether hex(2), hex(7) and
    // hex(1) bytes are read as UTF-16 pairs.
    const std::string file = std::string(c.version5 ? "Windows Registry Editor Version 5.00" : "REGEDIT4") +
                             "\n[HKEY_CURRENT_USER\\N]\n\"v\"=" + c.line + "\n";
    const ImportResult r = importReg(*reg, file);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(issues(r), "");
    // "UTF-16 hex(1) of NULs only" shows the order: two NUL units narrow to two NUL bytes, which
    // already end in a NUL, so nothing is added.
    const ValueEntry v = value(*reg, kCurrentUser, u"N", u"v");
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.data, c.data);
  }
}

TEST(RegFile, DataAndNames) {
  struct Case {
    const char* windows;
    std::string lines;  // below the header
    Text key;
    Text name;
    uint32_t type;  // kMissing: not there after the import
    std::string data;
    bool skipped = false;  // a line is reported as skipped
  };
  // 0xFFFFFFFE rather than 0xFFFFFFFF, because "the largest type" case really stores type
  // 0xFFFFFFFF.
  const uint32_t kMissing = 0xFFFFFFFE;
  // Any number of trailing backslashes after a key path is dropped, but a blank before "]" stays
  // in the name. Blanks and tabs outside quotes are ignored, while those inside quotes are kept.
  const Case cases[] = {
      {"blanks after \"dword:\"", "[HKEY_CURRENT_USER\\D]\n\"v\"=dword:  00000008\n", u"D", u"v", kRegDword,
       dwordData(8)},
      {"tabs after \"dword:\"", "[HKEY_CURRENT_USER\\D]\n\"v\"=dword:\t\t8\n", u"D", u"v", kRegDword,
       dwordData(8)},
      {"tabs everywhere", "[HKEY_CURRENT_USER\\D]\n\t@\t=\tdword:\t00000008\t\n", u"D", u"", kRegDword,
       dwordData(8)},
      {"a comment right after the digits", "[HKEY_CURRENT_USER\\D]\n\"v\"=dword:1234;5678\n", u"D", u"v",
       kRegDword, dwordData(0x1234)},
      {"fewer than 8 digits", "[HKEY_CURRENT_USER\\D]\n\"v\"=dword:1\n", u"D", u"v", kRegDword, dwordData(1)},
      {"the escape \\0 is refused", "[HKEY_CURRENT_USER\\D]\n\"v\"=\"x\\0\"\n", u"D", u"v", kMissing, "",
       true},
      {"an escaped backslash before 0 is text", "[HKEY_CURRENT_USER\\D]\n\"v\"=\"x\\\\0\"\n", u"D", u"v",
       kRegSz, std::string("x\\0\0", 4)},
      {"blanks inside the quotes stay", "[HKEY_CURRENT_USER\\D]\n  \"  v  \"  =  \"  x  \"  \n", u"D",
       u"  v  ", kRegSz, stringData(u"  x  ")},
      {"a key path ending in a backslash", "[HKEY_CURRENT_USER\\D\\E\\]\n\"v\"=\"1\"\n", u"D\\E", u"v",
       kRegSz, stringData(u"1")},
      {"in two", "[HKEY_CURRENT_USER\\D\\E\\\\]\n\"v\"=\"1\"\n", u"D\\E", u"v", kRegSz, stringData(u"1")},
      {"in four", "[HKEY_CURRENT_USER\\D\\E\\\\\\\\]\n\"v\"=\"1\"\n", u"D\\E", u"v", kRegSz,
       stringData(u"1")},
      {"a blank before the closing bracket is part of the name", "[HKEY_CURRENT_USER\\D\\E ]\n\"v\"=\"1\"\n",
       u"D\\E ", u"v", kRegSz, stringData(u"1")},
      {"a key name with a slash", "[HKEY_CURRENT_USER\\D\\https://x.org]\n\"v\"=\"1\"\n", u"D\\https://x.org",
       u"v", kRegSz, stringData(u"1")},
      {"the largest type", "[HKEY_CURRENT_USER\\D]\n\"v\"=hex(ffffffff):01\n", u"D", u"v", 0xFFFFFFFF,
       "\x01"},
      {"a value deleted with blanks around \"-\"", "[HKEY_CURRENT_USER\\D]\n\"v\"=\"1\"\n\"v\"=  \t-\t  ;c\n",
       u"D", u"v", kMissing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    TempStore store;
    auto reg = store.open();
    const ImportResult r = importReg(*reg, "REGEDIT4\n" + c.lines);
    EXPECT_TRUE(r.ok) << issues(r);
    // Only whether any issue was reported is compared; the skipped flag and line are covered by
    // other tests.
    EXPECT_EQ(!r.issues.empty(), c.skipped) << issues(r);
    HKEY key = 0;
    uint32_t type = kMissing;
    std::string data;
    // A key that was never created leaves type at kMissing, the same as a missing value.
    if (reg->openKey(kCurrentUser, c.key, &key) == kSuccess) {
      if (reg->queryValue(key, c.name, &type, &data) != kSuccess) type = kMissing;
      reg->closeKey(key);
    }
    EXPECT_EQ(type, c.type);
    if (c.type != kMissing) {
      EXPECT_EQ(data, c.data);
    }
  }
}

// ok tells whether the file was accepted as a registry file at all. A well-formed but unread
// header such as REGEDIT5 keeps ok true and imports nothing, while a blank line first, a wrong
// case or an empty file makes ok false.
TEST(RegFile, Headers) {
  struct Case {
    const char* windows;
    std::string header;  // the file's beginning; a key with a value follows
    bool ok;             // the exit code is 0
    bool imported;
  };
  const Case cases[] = {
      {"imports version 5", "Windows Registry Editor Version 5.00\n", true, true},
      {"imports REGEDIT4", "REGEDIT4\n", true, true},
      {"blanks before the header", " \t REGEDIT4\n", true, true},
      {"a blank line after it", "REGEDIT4\n\n", true, true},
      {"blanks after it", "Windows Registry Editor Version 5.00  \n", true, true},
      {"REGEDIT5 imports nothing", "REGEDIT5\n", true, false},
      {"REGEDIT3 neither", "REGEDIT3\n", true, false},
      {"nor REGEDIT9", "REGEDIT9\n", true, false},
      {"nor REGEDIT 4", "REGEDIT 4\n", true, false},
      {"nor REGEDIT4 FOO", "REGEDIT4 FOO\n", true, false},
      {"nor REGEDIT4FOO", "REGEDIT4FOO\n", true, false},
      {"a blank line before the header: no registry file", "\nREGEDIT4\n", false, false},
      {"also before version 5", "\nWindows Registry Editor Version 5.00\n", false, false},
      {"the header in lower case", "regedit4\n", false, false},
      {"or in mixed case", "Regedit4\n", false, false},
      {"version 4.00", "Windows Registry Editor Version 4.00\n", false, false},
      {"version 5 without .00", "Windows Registry Editor Version 5\n", false, false},
      {"version 5 in upper case", "WINDOWS REGISTRY EDITOR VERSION 5.00\n", false, false},
      {"a letter before it", "AREGEDIT4\n", false, false},
      {"the Windows 3.1 format is not read", "REGEDIT\n", false, false},
      {"an empty file", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    // Every header is tried again as a UTF-16 file with its mark, so the rules must not depend on
    // the encoding.
    for (const bool wide : {false, true}) {
      TempStore store;
      auto reg = store.open();
      const std::string text = c.header + "[HKEY_CURRENT_USER\\H]\n\"v\"=\"1\"\n";
      const ImportResult r = importReg(*reg, wide ? utf16File(fromUtf8(text)) : text);
      EXPECT_EQ(r.ok, c.ok) << issues(r);
      EXPECT_EQ(value(*reg, kCurrentUser, u"H", u"v").type, c.imported ? kRegSz : 0xFFFFFFFF) << wide;
      // Whatever is not imported says why, on the header's line.
      if (!c.imported) {
        ASSERT_EQ(r.issues.size(), 1u) << issues(r);
        EXPECT_EQ(r.issues[0].line, 1);
        // A recognized but unread header is reported as a skipped line with ok true. A file not
        // accepted at all reports a failure that is not marked skipped.
        EXPECT_EQ(r.issues[0].skipped, c.ok);
      }
    }
  }
  TempStore store;
  auto reg = store.open();
  EXPECT_EQ(issues(importReg(*reg, "REGEDIT5\n")),
            "1 skipped: The header \"REGEDIT5\" names no format that is read; nothing is imported.\n");
  EXPECT_EQ(issues(importReg(*reg, "REGEDIT\nHKEY_CLASSES_ROOT\\.x = y\n")),
            "1: The file is in the Windows 3.1 format (\"REGEDIT\"), which is not read.\n");
  EXPECT_EQ(issues(importReg(*reg, "")), "0: The file is empty.\n");
}

// Builds a tree with every value type and awkward names, exports it in each format, deletes it,
// and imports the files back. The result must dump the same as before, except that data without a
// NUL gains one.
TEST(RegFile, ExportThenImportGivesTheSameTree) {
  for (const RegFormat format : {RegFormat::kVersion5, RegFormat::kRegedit4}) {
    TempStore store;
    auto reg = store.open();
    HKEY key = 0, sub = 0;
    ASSERT_EQ(reg->createKey(kCurrentUser, T("Software\\Morvane\\Größe"), &key), kSuccess);
    ASSERT_EQ(reg->createKey(key, u"Empty\\Below", &sub), kSuccess);
    reg->closeKey(sub);
    const std::string bigBinary(300, '\x5A');
    struct Value {
      Text name;
      uint32_t type;
      std::string data;
    };
    // The trailing comments mark values that cannot be written as quoted text; they must still
    // come back byte for byte. ShortDword also checks that dword data of two bytes survives the
    // round trip.
    const Value values[] = {
        {u"", kRegSz, stringData(u"default")},
        {T("Quote\"Back\\slash ä"), kRegSz, stringData(T("C:\\Vix\\\"x\" €"))},
        {u"Lines", kRegSz, stringData(u"one\r\ntwo")},   // not writable as "text"
        {u"NoNul", kRegSz, "abc"},                       // neither (comes back with a NUL)
        {u"TwoNuls", kRegSz, std::string("a\0b\0", 4)},  // nor this
        {u"EmptySz", kRegSz, ""},
        {u"Dword", kRegDword, dwordData(0xDEADBEEF)},
        {u"ShortDword", kRegDword, "\x01\x02"},
        {u"Big", kRegBinary, bigBinary},
        {u"Expand", kRegExpandSz, stringData(u"%TEMP%\\x")},
        {u"Multi", kRegMultiSz, multiStringData({u"a", T("bä")})},
        {u"Qword", kRegQword, qwordData(1)},
        {u"None", kRegNone, ""},
        {u"Other", 0x20, "\x01\x02\x03"},
    };
    for (const Value& v : values) ASSERT_EQ(reg->setValue(key, v.name, v.type, v.data), kSuccess);
    ASSERT_EQ(reg->createKey(kClassesRoot, u".vix\\Shell", &sub), kSuccess);
    ASSERT_EQ(reg->setValue(sub, u"", kRegSz, stringData(u"open")), kSuccess);

    const std::string before = dump(*reg, kCurrentUser, u"Software");
    const std::string classesBefore = dump(*reg, kClassesRoot, u".vix");
    std::string bytes, classes;
    // The short root "HKCU" and the long "HKEY_CLASSES_ROOT" are both accepted as the start of a
    // key text.
    ASSERT_EQ(exportReg(*reg, u"HKCU\\Software", format, &bytes), kSuccess);
    ASSERT_EQ(exportReg(*reg, u"HKEY_CLASSES_ROOT\\.vix", format, &classes), kSuccess);
    // deleteTree removes Software itself as well, so the check below sees "(missing)" rather than
    // an empty key.
    ASSERT_EQ(reg->deleteTree(kCurrentUser, u"Software"), kSuccess);
    ASSERT_EQ(reg->deleteTree(kClassesRoot, u".vix"), kSuccess);
    ASSERT_EQ(dump(*reg, kCurrentUser, u"Software"), "(missing)");

    ImportResult r = importReg(*reg, bytes);
    ASSERT_TRUE(r.ok) << issues(r);
    EXPECT_EQ(issues(r), "");
    r = importReg(*reg, classes);
    ASSERT_TRUE(r.ok) << issues(r);
    // Text data without any NUL is stored with one on import, as regedit stores it.
    std::string expected = before;
    // "NoNul=1:616263" is 14 characters long; it is replaced by the same entry ending in 00, as
    // the import appends a NUL.
    expected.replace(expected.find("NoNul=1:616263"), 14, "NoNul=1:61626300");
    EXPECT_EQ(dump(*reg, kCurrentUser, u"Software"), expected);
    EXPECT_EQ(dump(*reg, kClassesRoot, u".vix"), classesBefore);
  }
}

// Compares exports byte for byte. The root is spelled out in full while the rest keeps the case it
// was given in, a trailing backslash is dropped, "@" leads, and the other values follow by name. A
// dword is written as eight lowercase hex digits, and the file ends with a blank line. Hex(2) data
// is written as UTF-16 pairs in version 5 and as single bytes in REGEDIT4.
TEST(RegFile, ExportedTextLooksLikeRegedits) {
  TempStore store;
  auto reg = store.open();
  HKEY key = 0;
  ASSERT_EQ(reg->createKey(kCurrentUser, u"Software\\X", &key), kSuccess);
  ASSERT_EQ(reg->setValue(key, u"", kRegSz, stringData(u"d")), kSuccess);
  ASSERT_EQ(reg->setValue(key, u"N", kRegDword, dwordData(31)), kSuccess);
  ASSERT_EQ(reg->setValue(key, u"E", kRegExpandSz, stringData(u"%A")), kSuccess);
  std::string bytes;
  ASSERT_EQ(exportReg(*reg, u"hkcu\\software\\x\\", RegFormat::kVersion5, &bytes), kSuccess);
  EXPECT_EQ(bytes, utf16File(u"Windows Registry Editor Version 5.00\r\n\r\n"
                             u"[HKEY_CURRENT_USER\\software\\x]\r\n"
                             u"@=\"d\"\r\n"
                             u"\"E\"=hex(2):25,00,41,00,00,00\r\n"
                             u"\"N\"=dword:0000001f\r\n"
                             u"\r\n"));
  ASSERT_EQ(exportReg(*reg, u"HKCU\\Software\\X", RegFormat::kRegedit4, &bytes), kSuccess);
  EXPECT_EQ(bytes,
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n@=\"d\"\r\n\"E\"=hex(2):25,41,00\r\n"
            "\"N\"=dword:0000001f\r\n\r\n");
  // A key that does not exist and an unknown root give different codes, so a caller can tell a
  // typo in the root from an absent key.
  EXPECT_EQ(exportReg(*reg, u"HKCU\\Software\\Nobody", RegFormat::kVersion5, &bytes), kFileNotFound);
  EXPECT_EQ(exportReg(*reg, u"HKXX\\Software", RegFormat::kVersion5, &bytes), kBadPathname);

  // Files: written whole, read back.
  std::string error;
  ASSERT_TRUE(exportRegFile(*reg, u"HKCU\\Software", RegFormat::kVersion5, store.path("out.reg"), &error))
      << error;
  ASSERT_EQ(reg->deleteTree(kCurrentUser, u"Software"), kSuccess);
  const ImportResult r = importRegFile(*reg, store.path("out.reg"));
  EXPECT_TRUE(r.ok) << issues(r);
  EXPECT_EQ(value(*reg, kCurrentUser, u"Software\\X", u"N").data, dwordData(31));
  // A missing input file gives ok false rather than an empty import.
  EXPECT_FALSE(importRegFile(*reg, store.path("none.reg")).ok);
  EXPECT_FALSE(
      exportRegFile(*reg, u"HKCU\\Software", RegFormat::kVersion5, store.path("no/such/dir.reg"), &error));
  // A failed export must fill in error; its exact wording is checked in the last test.
  EXPECT_FALSE(error.empty());
}

// Key texts take the short or the long root name in any case, and a trailing backslash is dropped.
// "HKCR\" gives an empty subkey, which means the hive itself, while HKU and the empty text are
// refused.
TEST(RegFile, KeyTexts) {
  struct Case {
    Text text;
    bool ok;
    HKEY hive;
    Text subKey;
  };
  const Case cases[] = {
      {u"HKCU", true, kCurrentUser, u""},
      {u"hkey_current_user\\Software\\", true, kCurrentUser, u"Software"},
      {u"HKLM\\Software\\Morvane", true, kLocalMachine, u"Software\\Morvane"},
      {u"HKEY_CLASSES_ROOT\\.txt", true, kClassesRoot, u".txt"},
      {u"HKCR\\", true, kClassesRoot, u""},
      {u"HKU\\x", false, 0, u""},
      {u"", false, 0, u""},
  };
  for (const Case& c : cases) {
    HKEY hive = 0;
    Text subKey;
    EXPECT_EQ(parseKeyText(c.text, &hive, &subKey), c.ok) << toUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(hive, c.hive);
      EXPECT_EQ(subKey, c.subKey);
    }
  }
}

namespace {

// Sorted so the checks below do not depend on directory order. The test expects the temporary to
// sort before "geheim - alt.reg".
std::vector<std::string> folderNames(const std::string& pFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pFolder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Only the permission bits, 07777, so the mode can be compared without the file-type bits.
mode_t modeOf(const std::string& pPath) {
  struct stat status {};
  EXPECT_EQ(::stat(pPath.c_str(), &status), 0) << pPath;
  return status.st_mode & 07777;
}

}  // namespace

// An export replaces its file as every other write of the suite does: the file keeps its mode,
// any legal name can be written, and an export killed in the middle leaves only a temporary that
// the next export into the folder clears.
TEST(RegFile, ExportReplacesTheFileWholeWithItsModeAndLeavesNothingWhenKilled) {
  // 2000 values of about 60 characters make a UTF-16 export over 200000 bytes, large enough that
  // an export cut off partway leaves a partial file.
  TempStore store;
  {
    std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Geheim]\n";
    for (int i = 0; i < 2000; ++i)
      text += "\"Wert " + std::to_string(i) + "\"=\"Kennwort-" + std::to_string(i) + std::string(40, 'k') +
              "\"\n";
    // Scoped so this connection is closed before the exports below open theirs.
    auto reg = store.open();
    const ImportResult imported = importReg(*reg, text);
    ASSERT_TRUE(imported.ok) << issues(imported);
  }
  // Blanks in the folder and file names check that names are used exactly as given.
  const std::string folder = store.path("Sicherung - Kopie");
  std::filesystem::create_directory(folder);
  const std::string target = folder + "/geheim - alt.reg";
  auto reg = store.open();
  std::string error;

  // A new file gets the usual permissions; a private one stays private.
  ASSERT_TRUE(exportRegFile(*reg, u"HKCU\\Software\\Geheim", RegFormat::kVersion5, target, &error)) << error;
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A new file gets 0666 minus the umask: with umask 022 that is 0644.
  EXPECT_EQ(modeOf(target), 0666 & ~mask);
  const std::string whole = vix::testing::readFile(target);
  ASSERT_GT(whole.size(), 200000u);
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  // The target is made private and given other content, so the next export must replace the
  // content while keeping mode 0600.
  std::ofstream(target, std::ios::trunc) << "alt";
  ASSERT_TRUE(exportRegFile(*reg, u"HKCU\\Software\\Geheim", RegFormat::kVersion5, target, &error)) << error;
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(vix::testing::readFile(target), whole);

  // Killed mid-file: the old file stands as it was beside the cut-off temporary.
  std::ofstream(target, std::ios::trunc) << "alt";
  // The interrupted export runs on a connection it opens itself rather than on reg. Its result is
  // ignored, and caught must be true for the checks after it to mean anything.
  const bool caught = vix::testing::killMidFile(
      [&] {
        auto own = store.open();  // the child's own connection
        std::string childError;
        exportRegFile(*own, u"HKCU\\Software\\Geheim", RegFormat::kVersion5, target, &childError);
      },
      64 * 1024);
  ASSERT_TRUE(caught);
  const std::vector<std::string> left = folderNames(folder);
  // Exactly two entries: the untouched target and the cut-off temporary.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(os::isTemporaryBeside(left[0])) << left[0];
  EXPECT_EQ(modeOf(folder + "/" + left[0]), 0600u);  // what it holds was never readable by others
  EXPECT_EQ(vix::testing::readFile(target), "alt");

  // The next export into that folder, here of another file with the longest name, clears it.
  const std::string longName = folder + "/" + std::string(251, 'L') + ".reg";
  // The vixreg tool runs as a separate process on the same store through VIX_REGISTRY_DIR. It
  // writes a different target in the same folder.
  const vix::testing::ProcessResult next =
      vix::testing::runProcess(vix::testing::vixregPath(), {"export", "HKCU\\Software\\Geheim", longName},
                               {{"VIX_REGISTRY_DIR", store.dir()}});
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(vix::testing::readFile(longName), whole);
  // The temporary is gone although it belonged to another target, and both .reg files hold
  // complete exports or their old content.
  EXPECT_EQ(folderNames(folder),
            (std::vector<std::string>{std::string(251, 'L') + ".reg", "geheim - alt.reg"}));

  // A failure gives the system's reason.
  EXPECT_FALSE(
      exportRegFile(*reg, u"HKCU\\Software\\Geheim", RegFormat::kVersion5, folder + "/no/x.reg", &error));
  EXPECT_EQ(error, "The file cannot be written: Not a directory");
}
