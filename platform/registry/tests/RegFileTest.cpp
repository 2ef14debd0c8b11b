#include "platform/registry/RegFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/TempStore.h"

using namespace vix;
using namespace vix::registry;
using vix::testing::TempStore;

namespace {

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
  std::vector<ValueEntry> values;
  EXPECT_EQ(reg.listValues(key, &values), kSuccess);
  for (const ValueEntry& v : values) {
    *out += toUtf8(v.name) + "=" + std::to_string(v.type) + ":";
    for (unsigned char b : v.data) *out += "0123456789abcdef"[b >> 4], *out += "0123456789abcdef"[b & 15];
    *out += "\n";
  }
  std::vector<Text> children;
  EXPECT_EQ(reg.listKeys(key, &children), kSuccess);
  for (const Text& c : children) {
    HKEY sub = 0;
    ASSERT_EQ(reg.openKey(key, c, &sub), kSuccess);
    dump(reg, sub, path + "\\" + toUtf8(c), out);
    reg.closeKey(sub);
  }
}

std::string dump(Registry& reg, HKEY hive, const Text& subKey) {
  HKEY key = 0;
  if (reg.openKey(hive, subKey, &key) != kSuccess) return "(missing)";
  std::string out;
  dump(reg, key, toUtf8(subKey), &out);
  reg.closeKey(key);
  return out;
}

ValueEntry value(Registry& reg, HKEY hive, const Text& subKey, const Text& name) {
  HKEY key = 0;
  ValueEntry v;
  v.type = 0xFFFFFFFF;
  if (reg.openKey(hive, subKey, &key) != kSuccess) return v;
  if (reg.queryValue(key, name, &v.type, &v.data) != kSuccess) v.type = 0xFFFFFFFF;
  reg.closeKey(key);
  return v;
}

}  // namespace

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
  const ImportResult r = importReg(*reg, utf16File(file));
  ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
  struct Case {
    Text name;
    uint32_t type;
    std::string data;
  };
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
  EXPECT_EQ(value(*reg, kLocalMachine, u"Software\\Classes\\.txt", u"").data, stringData(u"txtfile"));
}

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
  };
  for (const Case& c : cases) {
    TempStore store;
    auto reg = store.open();
    const ImportResult r = importReg(*reg, c.bytes);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
    EXPECT_EQ(value(*reg, kCurrentUser, u"Enc", u"T").data, std::string("K\xF6ln\0", 5)) << c.what;
  }
  // In a REGEDIT4 file hex(2) bytes are ANSI already and stay as they are.
  TempStore store;
  auto reg = store.open();
  ASSERT_TRUE(importReg(*reg, "REGEDIT4\n[HKEY_CURRENT_USER\\Enc]\n\"E\"=hex(2):25,50,00\n").ok);
  EXPECT_EQ(value(*reg, kCurrentUser, u"Enc", u"E").data, std::string("%P\0", 3));
}

TEST(RegFile, DeletionsOfKeysAndValues) {
  TempStore store;
  auto reg = store.open();
  ASSERT_TRUE(importReg(*reg,
                        "REGEDIT4\n"
                        "[HKEY_CURRENT_USER\\Software\\Gone\\Deep\\Deeper]\n\"v\"=\"1\"\n"
                        "[HKEY_CURRENT_USER\\Software\\Kept]\n\"old\"=\"1\"\n\"stay\"=\"1\"\n")
                  .ok);
  const ImportResult r = importReg(*reg,
                                   "REGEDIT4\n"
                                   "[-HKEY_CURRENT_USER\\Software\\Gone]\n"
                                   "\"ignored\"=hex:01,\\\n  02\n"  // values of a deleted key are skipped
                                   "[-HKEY_CURRENT_USER\\Software\\NeverWasThere]\n"
                                   "[HKEY_CURRENT_USER\\Software\\Kept]\n"
                                   "\"old\"=-\n"
                                   "\"notThere\"=-\n");
  ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
  EXPECT_EQ(dump(*reg, kCurrentUser, u"Software"), "[Software]\n[Software\\Kept]\nstay=1:3100\n");
  const ImportResult root = importReg(*reg, "REGEDIT4\n[-HKEY_CURRENT_USER]\n");
  EXPECT_FALSE(root.ok);
  EXPECT_EQ(root.line, 2);
  EXPECT_EQ(dump(*reg, kCurrentUser, u"Software"), "[Software]\n[Software\\Kept]\nstay=1:3100\n");
}

TEST(RegFile, MalformedLineIsReportedAndTheLinesBeforeItStayImported) {
  struct Case {
    std::string line;
    int lineNumber;  // of the reported line in the file below
  };
  // Lines 1-3 are good; the case's line follows as line 4 (its continuation, if any, line 5),
  // then one more good value that must not be imported.
  const Case cases[] = {
      {"[HKEY_CURRENT_USER\\Software\\Bad", 4},
      {"[HKEY_NOWHERE\\Software]", 4},
      {"[HKEY_CURRENT_USER\\Software\\\\Twice]", 4},
      {"\"d\"=dword:123456789", 4},
      {"\"d\"=dword:", 4},
      {"\"d\"=dword:12zz", 4},
      {"\"h\"=hex:01,zz", 4},
      {"\"h\"=hex:01,\\\n  02,1ff", 4},
      {"\"h\"=hex(7):61,00,00", 4},
      {"\"h\"=hex(xyz):01", 4},
      {"\"h\"=hex(2:01", 4},
      {"\"h\"=hex;01", 4},
      {"\"s\"=\"unterminated", 4},
      {"\"s\"=\"a\" trailing", 4},
      {"\"unterminated=\"a\"", 4},
      {"\"n\" \"a\"", 4},
      {"\"n\"=- x", 4},
      {"\"n\"=word:1", 4},
      {"garbage", 4},
  };
  for (const Case& c : cases) {
    TempStore store;
    auto reg = store.open();
    const std::string file =
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\M]\n\"first\"=\"1\"\n" + c.line +
        "\n\"after\"=\"1\"\n";
    const ImportResult r = importReg(*reg, file);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_EQ(r.line, c.lineNumber) << c.line;
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(value(*reg, kCurrentUser, u"Software\\M", u"first").data, stringData(u"1")) << c.line;
    EXPECT_EQ(value(*reg, kCurrentUser, u"Software\\M", u"after").type, 0xFFFFFFFF) << c.line;
  }
  TempStore store;
  auto reg = store.open();
  EXPECT_EQ(importReg(*reg, "REGEDIT5\n[HKEY_CURRENT_USER\\X]\n").line, 1);
  EXPECT_EQ(importReg(*reg, "\n\nWindows Registry Editor Version 4.00\n").line, 3);
  EXPECT_FALSE(importReg(*reg, "").ok);
  EXPECT_EQ(importReg(*reg, "REGEDIT4\n\"v\"=\"1\"\n").line, 2);  // a value before any key
  // A line number after continuation lines counts them.
  EXPECT_EQ(importReg(*reg, "REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"h\"=hex:01,\\\n 02,\\\n 03\nbad\n").line, 6);
}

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
    const Value values[] = {
        {u"", kRegSz, stringData(u"default")},
        {T("Quote\"Back\\slash ä"), kRegSz, stringData(T("C:\\Vix\\\"x\" €"))},
        {u"Lines", kRegSz, stringData(u"one\r\ntwo")},   // not writable as "text"
        {u"NoNul", kRegSz, "abc"},                       // neither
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
    ASSERT_EQ(exportReg(*reg, u"HKCU\\Software", format, &bytes), kSuccess);
    ASSERT_EQ(exportReg(*reg, u"HKEY_CLASSES_ROOT\\.vix", format, &classes), kSuccess);
    ASSERT_EQ(reg->deleteTree(kCurrentUser, u"Software"), kSuccess);
    ASSERT_EQ(reg->deleteTree(kClassesRoot, u".vix"), kSuccess);
    ASSERT_EQ(dump(*reg, kCurrentUser, u"Software"), "(missing)");

    ImportResult r = importReg(*reg, bytes);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    r = importReg(*reg, classes);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    EXPECT_EQ(dump(*reg, kCurrentUser, u"Software"), before);
    EXPECT_EQ(dump(*reg, kClassesRoot, u".vix"), classesBefore);
  }
}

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
  EXPECT_EQ(exportReg(*reg, u"HKCU\\Software\\Nobody", RegFormat::kVersion5, &bytes), kFileNotFound);
  EXPECT_EQ(exportReg(*reg, u"HKXX\\Software", RegFormat::kVersion5, &bytes), kBadPathname);

  // Files: written whole, read back.
  std::string error;
  ASSERT_TRUE(exportRegFile(*reg, u"HKCU\\Software", RegFormat::kVersion5, store.path("out.reg"), &error))
      << error;
  ASSERT_EQ(reg->deleteTree(kCurrentUser, u"Software"), kSuccess);
  const ImportResult r = importRegFile(*reg, store.path("out.reg"));
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(value(*reg, kCurrentUser, u"Software\\X", u"N").data, dwordData(31));
  EXPECT_FALSE(importRegFile(*reg, store.path("none.reg")).ok);
  EXPECT_FALSE(
      exportRegFile(*reg, u"HKCU\\Software", RegFormat::kVersion5, store.path("no/such/dir.reg"), &error));
  EXPECT_FALSE(error.empty());
}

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
