/*
 * Tests reading and setting file time stamps through mdl_FileTool, where kind 0 is the
 * modification time, 1 the creation time and -1 sets all three, under Berlin time. The fixture
 * sets TZ when constructed, has tzset reread it in SetUp and installs a clock that returns now_.
 * The local offset applied to every stamp therefore comes from now_, not from the stamp's own
 * date. A set creation time is kept as decimal UTC seconds in the user extended attribute named by
 * kCreationAttribute. Tests that need it skip on file systems that refuse such attributes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "files/FileLocalTime.h"
#include "files/cls_FileTool.h"
#include "files/mdl_FileTool.h"
#include "files/tests/FileToolFixture.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

using namespace vix;
using filetools::ScopedEnv;
using filetools::ScratchTree;
namespace fs = std::filesystem;

namespace {

double localDate(int y, int mo, int d, int h, int mi, int s) {
  // A local serial date: dateSerial gives the day and timeSerial adds the time of day.
  return *dateSerial(y, mo, d) + timeSerial(h, mi, s);
}

std::time_t utc(int y, int mo, int d, int h) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  // timegm reads the fields as UTC, so the result does not depend on TZ.
  return timegm(&tm);
}

// Berlin time with a clock that the test moves between winter and summer.
class FileStamps : public ScratchTree {
 protected:
  void SetUp() override {
    ScratchTree::SetUp();
    tzset();
    // tzset picks up the TZ that tz_ set during construction; the lambda reads now_ on each call,
    // so a test can move the clock midway.
    setFileTimeClock([this] { return now_; });
  }
  void TearDown() override {
    // The clock is removed and tz_ released before tzset runs again, so later tests see neither.
    setFileTimeClock({});
    tz_.reset();
    tzset();
    ScratchTree::TearDown();
  }
  // Whether this file system keeps user attributes, which a set creation time needs.
  bool userAttributes() {
    file("probe");
    // Only ENOTSUP counts as missing support; success or any other error lets the tests run.
    return setxattr(native("probe").c_str(), "user.vix.probe", "1", 1, 0) == 0 || errno != ENOTSUP;
  }

  std::unique_ptr<ScopedEnv> tz_ = std::make_unique<ScopedEnv>("TZ", "Europe/Berlin");
  std::time_t now_ = utc(2024, 1, 15, 12);
};

}  // namespace

TEST_F(FileStamps, AllThreeSetAndReadBack) {
  if (!userAttributes())
    GTEST_SKIP() << "no user extended attributes here: a set creation time cannot be kept";
  file("f.txt");
  const double d = localDate(2024, 3, 5, 9, 5, 7);
  mdl_FileTool::FILEDATESET(win("f.txt"), -1, d);
  // Kind -1 writes one value that kinds 0, 1 and 2 all read back unchanged, and DATETIME agrees.
  for (int kind : {0, 1, 2}) EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), kind), d) << kind;
  EXPECT_EQ(FILETOOL().DATETIME(win("f.txt")), d);
}

TEST_F(FileStamps, OneStampLeavesTheOthersRoundedToTheSecond) {
  file("f.txt");
  // Both stamps carry fractions of a second; the untouched access time loses its fraction,
  // 1700000000.7 becoming 1700000000.0.
  const struct timespec before[2] = {{1700000000, 700000000}, {1700000100, 900000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, native("f.txt").c_str(), before, 0), 0);
  const double created = mdl_FileTool::FILEDATE(win("f.txt"), 1);

  const double d = localDate(2024, 3, 5, 9, 5, 7);
  mdl_FileTool::FILEDATESET(win("f.txt"), 0, d);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 0), d);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 1), created);
  struct stat st;
  ASSERT_EQ(stat(native("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1700000000);
  EXPECT_EQ(st.st_atim.tv_nsec, 0);
}

TEST_F(FileStamps, ReadOnlyFileGetsItsStampsAndStaysReadOnly) {
  file("ro.txt");
  // Owner and group may only read, yet the stamp is set and the permissions come back identical.
  fs::permissions(native("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
  const double d = localDate(2020, 12, 24, 18, 0, 0);
  mdl_FileTool::FILEDATESET(win("ro.txt"), 0, d);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("ro.txt"), 0), d);
  EXPECT_EQ(fs::status(native("ro.txt")).permissions(), fs::perms::owner_read | fs::perms::group_read);
}

TEST_F(FileStamps, WhatGivesTheZeroDate) {
  file("f.txt");
  dir("folder");
  // Kinds outside the range, folders, missing files and an empty name read as 0 rather than
  // raising.
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 3), 0);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), -1), 0);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("folder"), 0), 0);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("none.txt"), 0), 0);
  EXPECT_EQ(mdl_FileTool::FILEDATE(u"", 0), 0);
  try {
    mdl_FileTool::FILEDATESET(win("none.txt"), -1, 1);
    ADD_FAILURE() << "a missing file must be reported";
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), err::kFileNotFound);
  }
  EXPECT_FALSE(exists("none.txt"));

  const double before = mdl_FileTool::FILEDATE(win("f.txt"), 0);
  // Overflowing values and NaN are refused with kOverflow, and the stamp read before stays
  // unchanged.
  for (double noDate : {1e300, -1e300, std::nan("")}) {
    try {
      mdl_FileTool::FILEDATESET(win("f.txt"), -1, noDate);
      ADD_FAILURE() << noDate << " is no date";
    } catch (const VixError& e) {
      EXPECT_EQ(e.number(), err::kOverflow);
    }
  }
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 0), before);
}

TEST_F(FileStamps, TheOffsetOfNowAppliesToEveryStamp) {
  file("f.txt");
  // Written in winter (UTC+1): 10:00 local is 09:00 UTC, though July itself is summer time.
  const double july = localDate(2024, 7, 1, 10, 0, 0);
  mdl_FileTool::FILEDATESET(win("f.txt"), 0, july);
  struct stat st;
  ASSERT_EQ(stat(native("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, utc(2024, 7, 1, 9));
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 0), july) << "same rules, same value";

  now_ = utc(2024, 7, 15, 12);  // summer (UTC+2)
  // With now_ in summer the same 09:00 UTC is read with UTC+2 as 11:00 local, an hour later than
  // was written.
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 0), localDate(2024, 7, 1, 11, 0, 0));
  EXPECT_EQ(FILETOOL().DATETIME(win("f.txt")), localDate(2024, 7, 1, 11, 0, 0));
}

TEST_F(FileStamps, CreationTimeLivesInTheUserAttribute) {
  if (!userAttributes())
    GTEST_SKIP() << "no user extended attributes here: a set creation time cannot be kept";
  file("f.txt");
  const double d = localDate(2001, 2, 3, 4, 5, 6);
  mdl_FileTool::FILEDATESET(win("f.txt"), 1, d);
  char value[32] = {};
  const ssize_t n =
      getxattr(native("f.txt").c_str(), mdl_FileTool::kCreationAttribute, value, sizeof value - 1);
  ASSERT_GT(n, 0);
  // The attribute holds plain decimal text, exactly the UTC seconds utcFromLocalDate gives for d.
  EXPECT_EQ(std::string(value, n), std::to_string(utcFromLocalDate(d)));
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 1), d);
  EXPECT_NE(mdl_FileTool::FILEDATE(win("f.txt"), 0), d) << "the modification time is not touched";
}

TEST_F(FileStamps, ACreationAttributeThatHoldsNoUsableTimeIsPassedOver) {
  if (!userAttributes())
    GTEST_SKIP() << "no user extended attributes here: a set creation time cannot be kept";
  file("f.txt");
  const double withoutAttribute = mdl_FileTool::FILEDATE(win("f.txt"), 1);
  const double d = localDate(2001, 2, 3, 4, 5, 6);
  // Values that overflow 64 bits or lie one second outside the date range are rejected, as are
  // exponent forms, trailing blanks, letters and empty text; each falls back to the reading
  // without an attribute.
  for (const char* stored : {"9223372036854775807", "-9223372036854775808", "99999999999999999999",
                             "253402300800", "-59011459201", "1e5", "12 ", "abc", ""}) {
    ASSERT_EQ(
        setxattr(native("f.txt").c_str(), mdl_FileTool::kCreationAttribute, stored, std::strlen(stored), 0),
        0);
    EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 1), withoutAttribute) << stored;
  }
  // The first and the last second of the date range are still times.
  ASSERT_EQ(setxattr(native("f.txt").c_str(), mdl_FileTool::kCreationAttribute, "253402300799", 12, 0), 0);
  // 253402300799 reads after 30 December 9999 and -59011459200 before 2 January 100, so both ends
  // stay usable.
  EXPECT_GT(mdl_FileTool::FILEDATE(win("f.txt"), 1), *dateSerial(9999, 12, 30));
  ASSERT_EQ(setxattr(native("f.txt").c_str(), mdl_FileTool::kCreationAttribute, "-59011459200", 12, 0), 0);
  EXPECT_LT(mdl_FileTool::FILEDATE(win("f.txt"), 1), *dateSerial(100, 1, 2));
  // Setting a creation time writes a usable one again.
  mdl_FileTool::FILEDATESET(win("f.txt"), 1, d);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 1), d);
}

TEST_F(FileStamps, ACreationTimeThatOnlyStoodInForTheModificationStays) {
  if (!userAttributes())
    GTEST_SKIP() << "no user extended attributes here: a set creation time cannot be kept";
  // A file system without birth times gives the modification time as the creation time;
  // setting the modification time alone must not move the creation time with it.
  file("f.txt");
  // With creationKept false the creation time only stood in for the modification, so hSetFileTimes
  // writes it to the attribute and it survives the new modification time.
  const double created = localDate(2010, 6, 7, 8, 9, 10), modified = localDate(2024, 3, 5, 9, 5, 7);
  mdl_FileTool::detail::Stamps stamps;
  stamps.creation = created;
  stamps.access = stamps.modification = modified;
  stamps.read = true;
  stamps.creationKept = false;
  mdl_FileTool::detail::hSetFileTimes(native("f.txt"), stamps, false);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 1), created);
  EXPECT_EQ(mdl_FileTool::FILEDATE(win("f.txt"), 0), modified);

  // The file system's own birth time is never pinned.
  file("g.txt");
  // With creationKept true no attribute is written, so getxattr fails on g.txt.
  stamps.creationKept = true;
  mdl_FileTool::detail::hSetFileTimes(native("g.txt"), stamps, false);
  EXPECT_LT(getxattr(native("g.txt").c_str(), mdl_FileTool::kCreationAttribute, nullptr, 0), 0);
}
