/*
 * Tests cls_TimeTDC, which stores a moment or a span as a pack string of two whole numbers:
 * milliseconds, and a day number counted from 1 January of year 0. The fixture takes the CREATE,
 * PARSE and CALC parts from one object. direct writes raw parts, parts reads both numbers back,
 * and correct returns the normalised text. Dates are checked against std::chrono as an independent
 * calendar, and expectError checks the error number plus the source and description when one is
 * given. The German locale profile is set first, because pack-string doubles are then read with a
 * decimal comma.
 */
#include "files/cls_TimeTDC.h"

#include <gtest/gtest.h>

#include <chrono>

#include "files/LocalClock.h"
#include "files/cls_Time.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "testing/TestFiles.h"

using namespace vix;
namespace chr = std::chrono;

namespace {
class TimeTDC : public ::testing::Test {
 protected:
  void SetUp() override { LocaleProfile::use(LocaleProfile::german()); }
  cls_TimeTDC tdc;
  // These references are bound once; a later test checks that each accessor keeps returning the
  // same object.
  cls_TimeTDCCreate& create = tdc.CREATE();
  cls_TimeTDCParse& parse = tdc.PARSE();
  cls_TimeTDCCalc& calc = tdc.CALC();

  Text direct(int32_t milli, int32_t days) { return create.DIRECT(milli, days); }
  std::pair<int32_t, int32_t> parts(const Text& t) { return {parse.MILLIS(t), parse.DAYS(t)}; }
  Text correct(int32_t milli, int32_t days) { return tdc.CORRECT(direct(milli, days)).text(); }
};

// Day number by an independent calendar: days from 1 January of year 0 (proleptic Gregorian).
int32_t civilDayNumber(int y, unsigned m, unsigned d) {
  const chr::sys_days day{chr::year{y} / chr::month{m} / chr::day{d}};
  const chr::sys_days origin{chr::year{0} / chr::January / 1};
  // For example, 2000-01-01 gives 2000·365 + 485 leap days = 730485, the value SPECIFIC must
  // match.
  return static_cast<int32_t>((day - origin).count());
}

// The source and text are checked only when a description is given, so callers can test just the
// number.
void expectError(const std::function<void()>& f, int number, const std::string& description = {}) {
  try {
    f();
    ADD_FAILURE() << "no error " << number;
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), number);
    if (!description.empty()) {
      EXPECT_EQ(e.source(), "TIME_GET_TDC");
      EXPECT_EQ(e.description(), description);
    }
  }
}
}  // namespace

TEST_F(TimeTDC, TextFormIsThePackStringOfTwoWholeNumbers) {
  const Text t = create.SPECIFIC(2024, 3, 5, 9, 5, 7);
  // 9:05:07 is 9·3600000 + 5·60000 + 7000 = 32707000 ms. Each value is its type code, then the
  // value, each field ending in \b.
  EXPECT_EQ(t, u"3\b32707000\b3\b739315\b");
  EXPECT_EQ(direct(-5, 3), u"3\b-5\b3\b3\b");
  EXPECT_EQ(parts(t), std::make_pair(32707000, 739315));
}

TEST_F(TimeTDC, SpecificWorkedExamples) {
  EXPECT_EQ(parts(create.SPECIFIC(2000, 1, 1)), std::make_pair(0, 730485));
  EXPECT_EQ(parts(create.SPECIFIC(0, 1, 1)), std::make_pair(0, 0));
  EXPECT_EQ(parts(create.SPECIFIC(2024, 2, 29, 23, 59, 59, 999)), std::make_pair(86399999, 739310));
  // Noon on the last day before year 0 is stored as day 0 minus 12 hours, not as day -1 plus 12
  // hours.
  EXPECT_EQ(parts(create.SPECIFIC(-1, 12, 31, 12)), std::make_pair(-43200000, 0));
  EXPECT_EQ(tdc.INFO(create.SPECIFIC(-1, 12, 31, 12), 3), u"-1-12-31 12:0:0");
  EXPECT_EQ(parts(create.SPECIFIC(-1, 12, 31)), std::make_pair(0, -1));
  // Here year -1 spans 366 days, so its 1 January is day -366.
  EXPECT_EQ(parts(create.SPECIFIC(-1, 1, 1)), std::make_pair(0, -366));
  // Year -4 is checked as a leap year but counted in its mirror year 3: 29 February is 1 March.
  EXPECT_EQ(create.SPECIFIC(-4, 2, 29), create.SPECIFIC(-4, 3, 1));
  EXPECT_EQ(tdc.INFO(create.SPECIFIC(-4, 2, 29), 1), u"-4-3-1");
}

TEST_F(TimeTDC, SpecificChecksInOrder) {
  // The other cases show the order in which checks run: month, then day, then milli, second,
  // minute and last hour.
  expectError([&] { create.SPECIFIC(2023, 2, 29); }, err::kLibrary,
              "Invalid value for pDay in this month / year [1-28 in month 2 of year 2023]");
  expectError([&] { create.SPECIFIC(2024, 13, 40); }, err::kLibrary, "Invalid value for pMonth [1-12]");
  expectError([&] { create.SPECIFIC(2024, 0, 1); }, err::kLibrary, "Invalid value for pMonth [1-12]");
  expectError([&] { create.SPECIFIC(2024, 4, 0); }, err::kLibrary,
              "Invalid value for pDay in this month / year [1-30 in month 4 of year 2024]");
  expectError([&] { create.SPECIFIC(2024, 1, 1, 24); }, err::kLibrary, "Invalid value for pHour [0-23]");
  expectError([&] { create.SPECIFIC(2024, 1, 1, 24, 60, 60, 1000); }, err::kLibrary,
              "Invalid value for pMilli [0-999]");
  expectError([&] { create.SPECIFIC(2024, 1, 1, 24, 60, 60); }, err::kLibrary,
              "Invalid value for pSecond [0-59]");
  expectError([&] { create.SPECIFIC(2024, 1, 1, -1, 60); }, err::kLibrary,
              "Invalid value for pMinute [0-59]");
  // Six million years is about 2.19e9 days, beyond the int32 day count.
  expectError([&] { create.SPECIFIC(6000000, 1, 1); }, err::kOverflow);
}

TEST_F(TimeTDC, DatesAgainstAnIndependentCalendar) {
  struct Date {
    int y;
    unsigned m, d;
  };
  const Date dates[] = {
      // 1 January of these years
      {1, 1, 1},
      {1600, 1, 1},
      {1900, 1, 1},
      {2000, 1, 1},
      {2024, 1, 1},
      // leap days, and the days around a century that has none
      {0, 2, 29},
      {4, 2, 29},
      {1600, 2, 29},
      {2000, 2, 29},
      {2024, 2, 29},
      {1900, 2, 28},
      {1900, 3, 1},
      {2100, 2, 28},
      {2100, 3, 1},
      {2400, 2, 29},
      // month ends
      {2023, 1, 31},
      {2023, 2, 28},
      {2023, 3, 31},
      {2023, 4, 30},
      {2023, 5, 31},
      {2023, 6, 30},
      {2023, 7, 31},
      {2023, 8, 31},
      {2023, 9, 30},
      {2023, 10, 31},
      {2023, 11, 30},
      {2023, 12, 31},
      {1899, 12, 31},
      {1999, 12, 31},
      {0, 12, 31},
      {399, 12, 31},
      {400, 1, 1},
      {9999, 12, 31},
  };
  for (const Date& c : dates) {
    const Text t = create.SPECIFIC(c.y, int32_t(c.m), int32_t(c.d));
    // Both the day number and the date text from INFO mode 1 must agree with chrono.
    EXPECT_EQ(parse.DAYS(t), civilDayNumber(c.y, c.m, c.d)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(tdc.INFO(t, 1),
              fromUtf8(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d)));
  }
}

TEST_F(TimeTDC, EveryDayOfTheseCenturiesGoesThereAndBack) {
  const chr::sys_days origin{chr::year{0} / chr::January / 1};
  const chr::sys_days end{chr::year{2500} / chr::January / 1};
  // Every day of the first years and around the cycle ends, every 11th day of the rest.
  for (chr::sys_days day = origin; day < end;) {
    const chr::year_month_day ymd{day};
    const int y = int(ymd.year());
    const int32_t m = int32_t(unsigned(ymd.month())), d = int32_t(unsigned(ymd.day()));
    const Text t = create.SPECIFIC(y, m, d, 13, 14, 15, 16);
    ASSERT_EQ(parse.DAYS(t), (day - origin).count()) << y << "-" << m << "-" << d;
    int32_t ry, rm, rd, rh, rmi, rs, rms;
    parse.FULL(t, ry, rm, rd, rh, rmi, rs, rms);
    ASSERT_EQ(std::make_tuple(ry, rm, rd, rh, rmi, rs, rms), std::make_tuple(y, m, d, 13, 14, 15, 16))
        << y << "-" << m << "-" << d;
    // Dense years are the first five, the years just before and at each 400-year boundary, and
    // every century year.
    const bool dense = y < 5 || y % 400 == 399 || y % 400 == 0 || y % 100 == 0;
    day += chr::days(dense ? 1 : 11);
  }
}

TEST_F(TimeTDC, DatesBeforeYearZeroGoThereAndBack) {
  for (int32_t y = -1; y >= -401; --y) {
    for (int32_t m = 1; m <= 12; ++m) {
      // MONTHLEN gives each month's length for the negative year, so leap-year Februaries reach
      // day 29.
      for (int32_t d = 1; d <= TIME().MONTHLEN(m, y); ++d) {
        if (m == 2 && d == 29) continue;  // never a day of the mirror year as well
        const Text t = create.SPECIFIC(y, m, d, 6, 7, 8, 9);
        // Every date before year 0 reads as negative.
        EXPECT_TRUE(tdc.NEGATIVE(t));
        int32_t ry, rm, rd, rh, rmi, rs, rms;
        parse.FULL(t, ry, rm, rd, rh, rmi, rs, rms);
        ASSERT_EQ(std::make_tuple(ry, rm, rd, rh, rmi, rs, rms), std::make_tuple(y, m, d, 6, 7, 8, 9))
            << y << "-" << m << "-" << d;
      }
    }
  }
}

TEST_F(TimeTDC, CorrectFoldsIntoNormalForm) {
  struct Case {
    int32_t m, d, normalM, normalD;
  };
  // In normal form days and milliseconds share a sign and the milliseconds stay under one day. For
  // example, -5 ms plus 3 days becomes 2 days plus 86399995, and 2147483647 ms becomes 24 days
  // plus 73883647.
  const Case cases[] = {
      {90000000, 0, 3600000, 1},
      {-90000000, 2, 82800000, 0},
      {5, -1, -86399995, 0},
      {-5, 3, 86399995, 2},
      {0, 0, 0, 0},
      {-5, 0, -5, 0},
      {86400000, -1, 0, 0},
      {-172800000, 0, 0, -2},
      {2147483647, 0, 73883647, 24},
  };
  for (const auto& c : cases) {
    const Variant v = tdc.CORRECT(direct(c.m, c.d));
    ASSERT_TRUE(v.isText());
    EXPECT_EQ(parts(v.text()), std::make_pair(c.normalM, c.normalD)) << c.m << " " << c.d;
  }
  // The smallest int32 folds to -24 days and -73883648 ms.
  EXPECT_EQ(parts(correct(-2147483647 - 1, 0)), std::make_pair(-73883648, -24));
  // Carrying whole days into a day count already at the int32 minimum must overflow and not wrap.
  expectError([&] { tdc.CORRECT(direct(-90000000, -2147483647 - 1)); }, err::kOverflow);
  expectError([&] { tdc.CORRECT(direct(-1, -2147483647 - 1)); }, err::kOverflow);
}

TEST_F(TimeTDC, DistanceAndComparison) {
  const Text evening = create.SPECIFIC(2024, 3, 5, 23), night = create.SPECIFIC(2024, 3, 6, 1, 30);
  // 23:00 to 01:30 the next day is 2.5 hours, or 9000000 ms, with 0 days after normalising.
  EXPECT_EQ(parts(calc.DISTANCE(evening, night)), std::make_pair(9000000, 0));
  EXPECT_EQ(parts(calc.DISTANCE(night, evening)), std::make_pair(-9000000, 0));
  // In span form each negative field carries its own minus sign.
  EXPECT_EQ(tdc.INFO(calc.DISTANCE(night, evening), 2, true), u"-2:-30:0");

  const Text noonBefore = direct(-43200000, 0), elevenOfDayZero = direct(82800000, 0);
  // From day 0 minus 12 h to day 0 plus 23 h is 35 h, which is 1 day plus 39600000 ms.
  EXPECT_EQ(parts(calc.DISTANCE(noonBefore, elevenOfDayZero)), std::make_pair(39600000, 1));
  EXPECT_EQ(parts(calc.DISTANCE(elevenOfDayZero, noonBefore)), std::make_pair(-39600000, -1));

  // COMPARE gives 1 when the second moment is later, -1 when it is earlier, and 0 when they are
  // equal.
  EXPECT_EQ(tdc.COMPARE(evening, night), 1);
  EXPECT_EQ(tdc.COMPARE(night, evening), -1);
  EXPECT_EQ(tdc.COMPARE(night, night), 0);
  const Text oneDay = direct(0, 1), dayOfMillis = direct(86400000, 0);
  // COMPARE compares moments, so equal moments in different forms give 0. EQUAL compares the
  // stored parts.
  EXPECT_EQ(tdc.COMPARE(oneDay, dayOfMillis), 0);
  EXPECT_FALSE(tdc.EQUAL(oneDay, dayOfMillis));
  EXPECT_TRUE(tdc.EQUAL(oneDay, direct(0, 1)));
  // 2 - (-2147483647) days does not fit in int32.
  expectError([&] { calc.DISTANCE(direct(0, -2147483647), direct(0, 2)); }, err::kOverflow);
}

TEST_F(TimeTDC, ExtremePartsWorkOrOverflow) {
  const int32_t extremes[] = {-2147483647 - 1, -2147483647, -86400000, -1, 0, 1, 86400000, 2147483647};
  for (const int32_t m : extremes) {
    for (const int32_t d : extremes) {
      const Text t = direct(m, d);
      for (const auto& f : std::initializer_list<std::function<void()>>{
               [&] { tdc.CORRECT(t); }, [&] { tdc.INFO(t, 3); }, [&] { tdc.INFO(t, 3, true); },
               [&] { calc.DISTANCE(t, direct(d, m)); }, [&] { tdc.COMPARE(t, direct(0, 0)); }}) {
        // Every operation on any mix of extreme parts must either work or raise kOverflow, with no
        // other error.
        const int error = vix::testing::errorNumberOf(f);
        EXPECT_TRUE(error == 0 || error == err::kOverflow) << m << " " << d;
      }
    }
  }
}

TEST_F(TimeTDC, BetweenWithAndWithoutBorders) {
  const Text b1 = create.SPECIFIC(2024, 1, 1), b2 = create.SPECIFIC(2024, 12, 31);
  const Text inside = create.SPECIFIC(2024, 6, 1), outside = create.SPECIFIC(2025, 1, 1);
  // The borders may come in either order.
  for (const auto& [low, high] : {std::pair{b1, b2}, std::pair{b2, b1}}) {
    EXPECT_TRUE(tdc.BETWEEN(low, inside, high, false));
    // Without a fourth argument the borders are included, as with true.
    EXPECT_TRUE(tdc.BETWEEN(low, inside, high));
    EXPECT_FALSE(tdc.BETWEEN(low, outside, high));
    EXPECT_FALSE(tdc.BETWEEN(low, b1, high, false));
    EXPECT_TRUE(tdc.BETWEEN(low, b1, high, true));
    EXPECT_FALSE(tdc.BETWEEN(low, b2, high, false));
    EXPECT_TRUE(tdc.BETWEEN(low, b2, high));
  }
  // The same moment in another form lies on the border.
  EXPECT_TRUE(tdc.BETWEEN(direct(0, 1), direct(86400000, 0), direct(0, 5)));
  EXPECT_FALSE(tdc.BETWEEN(b1, b1, b1, false));
  EXPECT_TRUE(tdc.BETWEEN(b1, b1, b1, true));
}

TEST_F(TimeTDC, InfoAndParts) {
  const Text t = create.SPECIFIC(2024, 3, 5, 9, 5, 7, 123);
  EXPECT_EQ(tdc.INFO(t, 3), u"2024-3-5 9:5:7");
  EXPECT_EQ(tdc.INFO(t, 1), u"2024-3-5");
  EXPECT_EQ(tdc.INFO(t, 2), u"9:5:7");
  // With no mode, or with mode 0, INFO shows the raw parts in brackets.
  EXPECT_EQ(tdc.INFO(create.SPECIFIC(2000, 1, 1)), u"[0]:[730485]");
  EXPECT_EQ(tdc.INFO(direct(90000000, -3), 0), u"[90000000]:[-3]");  // stored, not normalised
  // Modes outside 0 to 3 give empty text.
  EXPECT_EQ(tdc.INFO(t, 4), u"");
  EXPECT_EQ(tdc.INFO(t, -1), u"");
  EXPECT_EQ(parse.DATEYEAR(t), u"2024");
  EXPECT_EQ(parse.DATEMONTH(t), u"3");
  EXPECT_EQ(parse.DATEDAY(t), u"5");
  EXPECT_EQ(parse.TIMEHOUR(t), u"9");
  EXPECT_EQ(parse.TIMEMINUTE(t), u"5");
  EXPECT_EQ(parse.TIMESECOND(t), u"7");
  EXPECT_EQ(parse.TIMEMILLI(t), u"123");

  // A duration: years of 365 days and months of 30.
  const Text span = direct(3600000, 400);
  EXPECT_EQ(parse.DATEYEAR(span, true), u"1");
  EXPECT_EQ(parse.DATEMONTH(span, true), u"1");
  EXPECT_EQ(parse.DATEDAY(span, true), u"5");
  EXPECT_EQ(parse.TIMEHOUR(span, true), u"1");
  // -3661001 ms and -400 days give every field a minus sign of its own.
  EXPECT_EQ(tdc.INFO(direct(-3661001, -400), 3, true), u"-1--1--5 -1:-1:-1");
}

TEST_F(TimeTDC, NegativeAndZero) {
  EXPECT_TRUE(tdc.ZERO(direct(0, 0)));
  EXPECT_TRUE(tdc.ZERO(u""));  // a package without values holds two empty values
  EXPECT_FALSE(tdc.ZERO(direct(1, 0)));
  EXPECT_TRUE(tdc.NEGATIVE(direct(-1, 0)));
  EXPECT_TRUE(tdc.NEGATIVE(direct(5, -1)));  // either part counts, as stored
  EXPECT_FALSE(tdc.NEGATIVE(direct(0, 0)));
}

TEST_F(TimeTDC, TextsAreReadByThePackStringRules) {
  // An empty text reads as two zero parts.
  EXPECT_EQ(parts(u""), std::make_pair(0, 0));
  EXPECT_EQ(parts(u"3\b42\b"), std::make_pair(42, 0));
  EXPECT_EQ(parts(u"2\b5\b2\b7\b"), std::make_pair(5, 7));         // 16-bit numbers
  EXPECT_EQ(parts(u"5\b1,5\b5\b2,5\b"), std::make_pair(2, 2));     // doubles, halves to even
  EXPECT_EQ(parts(u"11\bTrue\b0\b\b"), std::make_pair(-1, 0));     // a boolean and an empty value
  EXPECT_EQ(parts(u"8\b12\b8\b34\b"), std::make_pair(12, 34));     // texts that read as numbers
  EXPECT_EQ(parts(u"99\bx\b3\b4\b3\b5\b"), std::make_pair(0, 4));  // a skipped type leaves its slot empty
  EXPECT_EQ(parts(u"3\b1\b3\b2\b3\b3\b"), std::make_pair(1, 2));   // surplus values are ignored
  EXPECT_EQ(parts(u"3\b7"), std::make_pair(7, 0));                 // no final field end
  // Values that cannot become a whole number fail with kTypeMismatch, and the failing cases below
  // show kInvalidNull for an empty value and kOverflow for an out-of-range one.
  expectError([&] { parse.DAYS(u"3\b1\b3\babc\b"); }, err::kTypeMismatch);
  expectError([&] { parse.MILLIS(u"1\b\b3\b1\b"); }, err::kInvalidNull);
  expectError([&] { parse.MILLIS(u"3\b99999999999\b"); }, err::kOverflow);
  expectError(
      [&] {
        parse.MILLIS(
            u"8\b\x1f"
            u"AN\b");
      },
      err::kTypeMismatch);
  expectError([&] { parse.MILLIS(u"9\bNothing\b\b"); }, err::kTypeMismatch);
}

TEST_F(TimeTDC, CurrentAndTimeout) {
  LocalMoment now{2024, 3, 5, 9, 5, 7, 500};
  // setLocalClock returns the previous hook, which is put back at the end. The lambda captures now
  // by reference, so reassigning now moves the clock.
  const LocalClockHook old = setLocalClock([&now] { return now; });
  // CURRENT drops the 500 ms of the clock reading.
  EXPECT_EQ(create.CURRENT(), create.SPECIFIC(2024, 3, 5, 9, 5, 7));
  EXPECT_EQ(tdc.CURRENT(), create.SPECIFIC(2024, 3, 5, 9, 5, 7));
  const Text started = create.SPECIFIC(2024, 3, 5, 9, 3, 37);  // 90 seconds before
  // The whole elapsed time counts, not only its seconds field.
  EXPECT_TRUE(calc.TIMEOUT(started, 60));
  // TIMEOUT is true only when the elapsed time, 90 s here, is greater than the limit given in
  // seconds and milliseconds.
  EXPECT_TRUE(calc.TIMEOUT(started, 89, 999));
  EXPECT_FALSE(calc.TIMEOUT(started, 90));
  EXPECT_FALSE(calc.TIMEOUT(started, 120));
  now = {2024, 3, 6, 9, 5, 7, 0};  // a day later
  // A day later 86490 s have passed, so 86400 has timed out and 86490 has not.
  EXPECT_TRUE(calc.TIMEOUT(started, 86400));
  EXPECT_FALSE(calc.TIMEOUT(started, 86490));
  // The old clock is restored, and EXPECT failures do not stop the test before this line.
  setLocalClock(old);
}

TEST_F(TimeTDC, PartsAreMadeOnFirstUseAndCanBeReplaced) {
  EXPECT_EQ(&tdc.CREATE(), &create);
  auto part = std::make_shared<cls_TimeTDCParse>();
  // setPARSE installs the given part, and nullptr makes a new one on next use.
  tdc.setPARSE(part);
  EXPECT_EQ(&tdc.PARSE(), part.get());
  tdc.setPARSE(nullptr);
  EXPECT_NE(&tdc.PARSE(), part.get());
  // TDC() returns one shared instance on every call.
  EXPECT_EQ(&TDC(), &TDC());
}
