// The database format read from text: records in file order, keys and ids without regard to
// case, groups, comments, later duplicates, and every malformed line with its number.
#include <gtest/gtest.h>

#include <string>

#include "suite/ombr/AppDbFile.h"

using namespace vix::ombr;

namespace {

// Picks the record by 1-based number, as the exports count. at() throws past the end. "(none)"
// marks an unset key, so it is never confused with a key set to "".
std::string valueOf(const AppDbFile& pFile, size_t pRecord, const char* pKey) {
  const std::string* value = AppDbFile::value(pFile.records().at(pRecord - 1), pKey);
  return value ? *value : "(none)";
}

// The text shows skipped comment and blank lines, trimmed keys and values, \r\n line ends, and a
// '#' after a value kept as part of the value. "[NOTIZEN]" repeats an earlier id in other case, so
// it adds no record: three sections with ids, not four.
TEST(AppDbFile, RecordsKeepFileOrderAndCompareWithoutCase) {
  AppDbFile file;
  ASSERT_TRUE(
      file.parse("VIX-DB 1\n"
                 "# the suite's applications\n"
                 "\n"
                 "[Notizen]\n"
                 "INFO.NAME = Notizen und Listen \n"
                 "  start.folder=Notizen\n"
                 "START.PARAMETERS=-a = b # no comment\n"
                 "[Adressen]\r\n"
                 "INFO.NAME=Adressbuch\r\n"
                 "Info.Name=Zweiter Name\r\n"
                 "START.PATTERN=\n"
                 "[NOTIZEN]\n"
                 "INFO.NAME=ignored\n"
                 "[Über]\n"
                 "INFO.NAME=Größe\n",
                 FileKind::data))
      << file.error();
  ASSERT_EQ(file.records().size(), 3u);
  EXPECT_EQ(file.records()[0].id, "Notizen");
  EXPECT_EQ(file.records()[1].id, "Adressen");
  EXPECT_EQ(file.find("notizen"), 1u);
  EXPECT_EQ(file.find("ADRESSEN"), 2u);
  EXPECT_EQ(file.find("über"), 3u);  // case folding beyond ASCII
  EXPECT_EQ(file.find("Kalender"), 0u);
  EXPECT_EQ(valueOf(file, 1, "info.name"), "Notizen und Listen");
  EXPECT_EQ(valueOf(file, 1, "START.FOLDER"), "Notizen");
  EXPECT_EQ(valueOf(file, 1, "START.PARAMETERS"), "-a = b # no comment");
  // Every record answers the key ID with its section id.
  EXPECT_EQ(valueOf(file, 1, "ID"), "Notizen");
  EXPECT_EQ(valueOf(file, 2, "INFO.NAME"), "Adressbuch");  // the later duplicate key is ignored
  EXPECT_EQ(valueOf(file, 2, "START.PATTERN"), "");        // set, but empty
  EXPECT_EQ(valueOf(file, 2, "START.FOLDER"), "(none)");
  EXPECT_EQ(valueOf(file, 3, "INFO.NAME"), "Größe");
}

// The count is the length of the unbroken run .1, .2, ... In A, .4 follows a gap and is not
// counted, so the count is 2. B has only .2 and counts 0. C has no items at all and gives -1.
TEST(AppDbFile, GroupsCountConsecutiveItems) {
  AppDbFile file;
  ASSERT_TRUE(
      file.parse("VIX-DB 1\n[A]\nASSOCIATIONS.1=vxd\nassociations.2=vxn\nASSOCIATIONS.4=x\n"
                 "ASSOCIATIONS.01=plain\n[B]\nASSOCIATIONS.2=late\n[C]\nINFO.NAME=c\n",
                 FileKind::data))
      << file.error();
  EXPECT_EQ(AppDbFile::groupCount(file.records()[0], "Associations"), 2);
  EXPECT_EQ(valueOf(file, 1, "ASSOCIATIONS.2"), "vxn");
  EXPECT_EQ(valueOf(file, 1, "ASSOCIATIONS.01"), "plain");  // a leading zero makes no item
  EXPECT_EQ(AppDbFile::groupCount(file.records()[1], "ASSOCIATIONS"), 0);
  EXPECT_EQ(AppDbFile::groupCount(file.records()[2], "ASSOCIATIONS"), -1);
  EXPECT_EQ(AppDbFile::groupCount(file.records()[2], "INFO"), -1);  // INFO.NAME is no item
}

// The magic line depends on FileKind: "VIX-DB 1" for data, "VIX-DBH 1" for header. Blanks and \r
// after it are accepted, as is the marker this test's name calls a byte order mark.
TEST(AppDbFile, AcceptsByteOrderMarkAndHeaderMagic) {
  AppDbFile file;
  EXPECT_TRUE(file.parse("\xEF\xBB\xBFVIX-DB 1  \r\n", FileKind::data)) << file.error();
  EXPECT_TRUE(file.records().empty());
  EXPECT_TRUE(file.parse("VIX-DBH 1\n[DATABASE]\nNAME=AppDB\n", FileKind::header)) << file.error();
  EXPECT_FALSE(file.parse("VIX-DBH 1\n", FileKind::data));
  EXPECT_FALSE(file.parse("VIX-DB 1\n", FileKind::header));
}

struct Malformed {
  const char* text;
  const char* error;
};

class AppDbFileMalformed : public ::testing::TestWithParam<Malformed> {};

// Each bad text is parsed after a good one, to show that a failure also drops the records already
// there; find("A") proves none survive.
TEST_P(AppDbFileMalformed, FailsWithTheLineAndDropsEveryRecord) {
  AppDbFile file;
  ASSERT_TRUE(file.parse("VIX-DB 1\n[A]\nX=1\n", FileKind::data));
  EXPECT_FALSE(file.parse(GetParam().text, FileKind::data));
  EXPECT_EQ(file.error(), GetParam().error);
  EXPECT_TRUE(file.records().empty());
  EXPECT_EQ(file.find("A"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppDbFileMalformed,
    ::testing::Values(
        Malformed{"", "line 1: first line is not \"VIX-DB 1\""},
        Malformed{"VIX-DB 2\n[A]\n", "line 1: first line is not \"VIX-DB 1\""},
        Malformed{"# VIX-DB 1\n", "line 1: first line is not \"VIX-DB 1\""},
        Malformed{"VIX-DB 1\n[A]\nno equals sign\n", "line 3: line without \"=\""},
        Malformed{"VIX-DB 1\n[A]\n = value\n", "line 3: no key before \"=\""},
        Malformed{"VIX-DB 1\nINFO.NAME=x\n[A]\n", "line 2: key before the first section"},
        Malformed{"VIX-DB 1\n[A\n", "line 2: section without \"]\""},
        Malformed{"VIX-DB 1\n[  ]\n", "line 2: section without an id"},
        Malformed{"VIX-DB 1\n[A]B]\n", "line 2: \"[\" or \"]\" inside a section id"},
        Malformed{"VIX-DB 1\n[A]\nX=\x01\n", "line 3: control character"},
        Malformed{"VIX-DB 1\n[A]\nX=\xC3\n", "line 3: not UTF-8 text"},
        Malformed{"VIX-DB 1\n[A]\nX=\xC0\xAF\n", "line 3: not UTF-8 text"},
        Malformed{"VIX-DB 1\n[A]\nX=\xED\xA0\x80\n", "line 3: not UTF-8 text"},
        Malformed{"VIX-DB 1\n[A]\nG=1\nG.1=x\n", "line 4: a key holds both a value and numbered items"},
        Malformed{"VIX-DB 1\n[A]\nG.3=x\nG=1\n", "line 4: a key holds both a value and numbered items"}));

TEST(AppDbFile, NulInsideALineIsAControlCharacter) {
  AppDbFile file;
  // The length is given because a string_view built from the literal alone would end at the NUL.
  EXPECT_FALSE(file.parse(std::string_view("VIX-DB 1\n[A]\nX=a\0b\n", 18), FileKind::data));
  EXPECT_EQ(file.error(), "line 3: control character");
}

// A line of exactly kMaxLineBytes bytes before its newline passes, and one byte more fails.
TEST(AppDbFile, BoundsOfLinesKeysRecordsAndSize) {
  AppDbFile file;
  std::string text = "VIX-DB 1\n[A]\nX=" + std::string(kMaxLineBytes - 2, 'v') + "\n";
  EXPECT_TRUE(file.parse(text, FileKind::data)) << file.error();
  text = "VIX-DB 1\n[A]\nX=" + std::string(kMaxLineBytes - 1, 'v') + "\n";
  EXPECT_FALSE(file.parse(text, FileKind::data));
  EXPECT_EQ(file.error(), "line 3: line longer than 4096 bytes");

  // ID counts toward kMaxKeys, so the loop adds kMaxKeys-1 keys. Key i sits on line i+2, which
  // puts ONEMORE on line kMaxKeys+2.
  text = "VIX-DB 1\n[A]\n";  // "ID" is the first key
  for (size_t i = 1; i < kMaxKeys; ++i) text += "K" + std::to_string(i) + "=v\n";
  EXPECT_TRUE(file.parse(text, FileKind::data)) << file.error();
  EXPECT_FALSE(file.parse(text + "ONEMORE=v\n", FileKind::data));
  EXPECT_EQ(file.error(), "line " + std::to_string(kMaxKeys + 2) + ": more than 500 keys in one record");

  // Section i sits on line i+1, so the extra section is on line kMaxRecords+2.
  text = "VIX-DB 1\n";
  for (size_t i = 1; i <= kMaxRecords; ++i) text += "[R" + std::to_string(i) + "]\n";
  EXPECT_TRUE(file.parse(text, FileKind::data)) << file.error();
  EXPECT_EQ(file.records().size(), kMaxRecords);
  EXPECT_FALSE(file.parse(text + "[ONEMORE]\n", FileKind::data));
  EXPECT_EQ(file.error(), "line " + std::to_string(kMaxRecords + 2) + ": more than 5000 records");

  // The size check comes before any line, so its error carries no line number. The magic line plus
  // kMaxFileBytes bytes of comment exceeds the limit.
  text = "VIX-DB 1\n" + std::string(kMaxFileBytes, '#');
  EXPECT_FALSE(file.parse(text, FileKind::data));
  EXPECT_EQ(file.error(), "file larger than 1048576 bytes");
}

}  // namespace
