/*
 * Tests how the file tool reads a file's modification time and version number, and how it compares
 * two files by version, time and size. The fixture writes each file into the scratch tree and then
 * sets its modification time through mdl_FileTool::FILEDATESET. A versioned file gets an
 * executable image carrying its version as its content. Dates are day serials whose fraction is
 * the time of day. A missing file either raises the library error or, with raising turned off,
 * gives 0 or empty text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/FileLocalTime.h"
#include "files/cls_FileTool.h"
#include "files/cls_TimeTDC.h"
#include "files/mdl_FileTool.h"
#include "files/tests/FileToolFixture.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "testing/PeBuilder.h"

using namespace vix;
using filetools::raisesLibrary;
using filetools::ScratchTree;
namespace fs = std::filesystem;

namespace {

// One second as a fraction of a day, the unit in which the file tool's date values count.
constexpr double kSecond = 1.0 / 86400;
// 2024-03-05 09:05:07 as a date value: the dereferenced day serial plus the time-of-day fraction.
// The TDC expected in the first test is built from the same parts.
const double kMarch5 = *dateSerial(2024, 3, 5) + timeSerial(9, 5, 7);

class FileToolDates : public ScratchTree {
 protected:
  void SetUp() override {
    ScratchTree::SetUp();
    // Every test runs with the file-time clock returning one fixed instant, so each run sees the
    // same clock; TearDown clears it with an empty function.
    setFileTimeClock([] { return std::time_t(1700000000); });
  }
  void TearDown() override {
    setFileTimeClock({});
    ScratchTree::TearDown();
  }
  // A file with a content and a modification time.
  Text dated(const std::string& name, double date, const std::string& content = "x") {
    file(name, content);
    // The time is set after the content is written, because writing the file would otherwise move
    // its modification time.
    mdl_FileTool::FILEDATESET(win(name), 0, date);
    return win(name);
  }
  Text versioned(const std::string& name, const std::string& version, double date) {
    // The image bytes become the file's content, so VERSION reads the version from them while
    // dated still sets the time.
    const petest::Bytes image = petest::imageWithVersion(version);
    return dated(name, date, std::string(image.begin(), image.end()));
  }

  cls_FileTool& tool = FILETOOL();
};

}  // namespace

TEST_F(FileToolDates, DatetimeAndDatetdcOfAModifiedFile) {
  const Text f = dated("f.txt", kMarch5);
  EXPECT_EQ(tool.DATETIME(f), kMarch5);
  // DATETDC gives the same instant as TDC text, equal to one built from kMarch5's calendar parts
  // with 0 as the last field.
  EXPECT_EQ(tool.DATETDC(f), TDC().CREATE().SPECIFIC(2024, 3, 5, 9, 5, 7, 0));

  const Text missing = win("none.txt");
  // With false as the second argument, a missing file gives 0 or empty text; the default raises,
  // naming the calling source in the error.
  EXPECT_EQ(tool.DATETIME(missing, false), 0);
  EXPECT_EQ(tool.DATETDC(missing, false), u"");
  EXPECT_THAT([&] { tool.DATETIME(missing); },
              raisesLibrary("FILE_GET_DATETIME", "File '" + toUtf8(missing) + "' does not exist"));
  EXPECT_THAT([&] { tool.DATETDC(missing); },
              raisesLibrary("FILE_GET_TDC", "File '" + toUtf8(missing) + "' does not exist"));
}

TEST_F(FileToolDates, VersionNumbers) {
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {{"1.0.0.175", 100000}, {"10.2", 1002000}, {"3", 300000}, {"2.5.12", 205012}};
  for (const Case& c : cases)
    EXPECT_EQ(tool.VERSION(versioned("v.dll", c.text, kMarch5)), c.number) << c.text;
  // A file without a version image, a missing file and the empty name all give 0 rather than
  // raising.
  EXPECT_EQ(tool.VERSION(dated("plain.txt", kMarch5)), 0);
  EXPECT_EQ(tool.VERSION(win("none.dll")), 0);
  EXPECT_EQ(tool.VERSION(u""), 0);
}

TEST_F(FileToolDates, NewerComparesVersionsFieldByFieldThenTimes) {
  const Text old = versioned("old.dll", "1.0.0", kMarch5 + 1);
  const Text next = versioned("next.dll", "1.0.1", kMarch5);
  EXPECT_EQ(tool.NEWER(old, next), -1) << "the version wins over the time";
  EXPECT_EQ(tool.NEWER(next, old), 1);

  // 6.1.7601 has the larger number (608601 against 602000) but is the older version.
  const Text win7 = versioned("w7.dll", "6.1.7601", kMarch5);
  const Text win8 = versioned("w8.dll", "6.2.0", kMarch5);
  // Because the third field can pass 999, the packed number 608601 beats 602000, so NEWER has to
  // compare field by field; here the minor field, 1 against 2, decides.
  EXPECT_GT(tool.VERSION(win7), tool.VERSION(win8));
  EXPECT_EQ(tool.NEWER(win7, win8), -1);

  const Text early = versioned("early.dll", "2.0.0", kMarch5);
  // Equal versions fall back to the modification time, where a single second is enough to decide.
  const Text late = versioned("late.dll", "2.0.0", kMarch5 + kSecond);
  EXPECT_EQ(tool.NEWER(late, early), 1);
  EXPECT_EQ(tool.NEWER(early, late), -1);
  EXPECT_EQ(tool.NEWER(early, early), 0);
  EXPECT_EQ(tool.NEWER(early, win("none.dll")), 1) << "a missing file has version 0 and no time is read";
}

TEST_F(FileToolDates, UptodateAndUpdateByTimeAlone) {
  const Text a = dated("a.txt", kMarch5);
  const Text same = dated("same.txt", kMarch5);
  const Text older = dated("older.txt", kMarch5 - kSecond);
  // UPTODATE looks only at modification times: 1 when the first file is newer, -1 when it is
  // older, 0 when they are equal.
  EXPECT_EQ(tool.UPTODATE(a, older), 1);
  EXPECT_EQ(tool.UPTODATE(older, a), -1);
  EXPECT_EQ(tool.UPTODATE(a, same), 0);

  // UPDATE takes the source first and the target second, and answers true when the target should
  // be replaced by the source.
  EXPECT_TRUE(tool.UPDATE(win("none.txt"), win("also-none.txt"))) << "a missing target is always replaced";
  EXPECT_FALSE(tool.UPDATE(a, same));
  EXPECT_TRUE(tool.UPDATE(a, older));
  EXPECT_FALSE(tool.UPDATE(older, a));
  // Once the target exists, a missing source raises because it has no time to compare.
  EXPECT_THROW(tool.UPDATE(win("none.txt"), a), VixError);
}

TEST_F(FileToolDates, DifferentUnlessVersionTimeAndSizeAgree) {
  const Text f = dated("f.bin", kMarch5, "abcdef");
  const Text copy = dated("copy.bin", kMarch5, "abcdef");
  EXPECT_FALSE(tool.DIFFERENT(f, copy));
  const Text changed = dated("changed.bin", kMarch5, "abcdeX");
  EXPECT_FALSE(tool.DIFFERENT(f, changed)) << "the content itself is not compared";
  // The same time with one byte more is enough to make the files different.
  EXPECT_TRUE(tool.DIFFERENT(f, dated("longer.bin", kMarch5, "abcdefg")));
  EXPECT_TRUE(tool.DIFFERENT(f, dated("later.bin", kMarch5 + kSecond, "abcdef")));
}

TEST_F(FileToolDates, DifferentComparesSizesPast2GiBWhole) {
  constexpr uint64_t kGiB = 1ull << 30;
  const struct {
    uint64_t first, second;
    bool different;
  } cases[] = {
      {3 * kGiB, 4 * kGiB + 1, true},  // both beyond what `size` can give
      {2 * kGiB - 1, 2 * kGiB, true},  // the largest `size` and the first past it
      {4 * kGiB, 4 * kGiB + 1, true},  // equal in their low 32 bits but for one
      {4 * kGiB + 1, 4 * kGiB + 1, false}, {1, 4 * kGiB + 1, true},  // equal in their low 32 bits
  };
  for (const auto& c : cases) {
    // Sparse: no disk space taken.
    const Text first = dated("first.bin", kMarch5, "");
    const Text second = dated("second.bin", kMarch5, "");
    // resize_file extends the empty files with holes, so even the 4 GiB cases cost no real space.
    fs::resize_file(native("first.bin"), c.first);
    fs::resize_file(native("second.bin"), c.second);
    // Resizing moved the modification time, so both files are set back to kMarch5 and only their
    // sizes differ.
    mdl_FileTool::FILEDATESET(first, 0, kMarch5);
    mdl_FileTool::FILEDATESET(second, 0, kMarch5);
    EXPECT_EQ(tool.DIFFERENT(first, second), c.different) << c.first << " and " << c.second;
    // Each pair is checked both ways, so the answer must not depend on which size comes first.
    EXPECT_EQ(tool.DIFFERENT(second, first), c.different) << c.second << " and " << c.first;
    EXPECT_EQ(tool.NEWER(first, second), 0) << "same version and time";
    // size saturates at 2147483647, so DIFFERENT must compare the full sizes. For 3 GiB against 4
    // GiB + 1, both sizes read 2147483647, yet the files differ.
    EXPECT_EQ(tool.size(first), static_cast<int32_t>(std::min<uint64_t>(c.first, 2147483647)));
  }
}

TEST_F(FileToolDates, UptodatexComparesCalendarParts) {
  const Text f = dated("f.txt", kMarch5);
  // UPTODATEX gives 1 when the file is newer than the given date, -1 when it is older and 0 when
  // they agree.
  EXPECT_EQ(tool.UPTODATEX(kMarch5 - 1, f), 1);
  EXPECT_EQ(tool.UPTODATEX(kMarch5 + 1, f), -1);
  EXPECT_EQ(tool.UPTODATEX(kMarch5, f), 0);
  EXPECT_EQ(tool.UPTODATEX(kMarch5 + 0.4 * kSecond, f), 1) << "below a second the values decide";
  EXPECT_EQ(tool.UPTODATEX(kMarch5 - 0.4 * kSecond, f), -1);
  EXPECT_THROW(tool.UPTODATEX(kMarch5, win("none.txt")), VixError);
  // A date far beyond any calendar cannot be broken into its parts, so it raises the runtime's
  // overflow error rather than the library error.
  EXPECT_THAT([&] { tool.UPTODATEX(1e300, f); },
              testing::Throws<VixError>(testing::Property(&VixError::number, err::kOverflow)));
}
