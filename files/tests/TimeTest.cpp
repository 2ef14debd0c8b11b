/*
 * Checks the calendar and clock functions of cls_Time: year and month lengths, day and millisecond
 * counts with their overflow errors, DELAY and WAIT timing, PASSED, and the current time and date
 * texts. FixedClock and CountingPump each install a hook for the local clock or the event pump and
 * put the previous hook back when they go out of scope. Tests that depend on the moment of
 * creation build their own cls_Time after pinning the clock, and the others use the shared TIME()
 * root.
 */
#include "files/cls_Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "files/LocalClock.h"
#include "files/cls_TimeTDC.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Pump.h"
#include "testing/TestFiles.h"

using namespace vix;
using Clock = std::chrono::steady_clock;

namespace {
// Puts a fixed local clock in place for the life of the object.
class FixedClock {
 public:
  explicit FixedClock(LocalMoment m) : moment_(m) {
    // The hook reads moment_ through this at every call, so set() changes the answer without
    // reinstalling it, and the object must outlive every use of the clock.
    old_ = setLocalClock([this] { return moment_; });
  }
  ~FixedClock() { setLocalClock(std::move(old_)); }
  void set(LocalMoment m) { moment_ = m; }

 private:
  LocalMoment moment_;
  LocalClockHook old_;
};

// Counts the pump rounds of a wait.
class CountingPump {
 public:
  CountingPump() {
    old_ = setPumpHook([this] { ++rounds; });
  }
  ~CountingPump() { setPumpHook(std::move(old_)); }
  int rounds = 0;

 private:
  PumpHook old_;
};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void expectOverflow(const std::function<void()>& f, const char* what) {
  EXPECT_EQ(vix::testing::errorNumberOf(f), err::kOverflow) << what;
}
}  // namespace

TEST(Time, YearAndMonthLengths) {
  cls_Time& t = TIME();
  struct Year {
    int32_t year, length;
  };
  // The leap rule runs on through year 0 and negative years: 0, -4 and -400 are leap years, while
  // -1 and -100 are not.
  for (const Year y : {Year{1900, 365},
                       {2000, 366},
                       {2024, 366},
                       {2023, 365},
                       {0, 366},
                       {-4, 366},
                       {-1, 365},
                       {-100, 365},
                       {-400, 366}})
    EXPECT_EQ(t.YEARLEN(y.year), y.length) << y.year;
  EXPECT_EQ(t.MONTHLEN(2, 2023), 28);
  EXPECT_EQ(t.MONTHLEN(2, 2024), 29);
  // Without a year February has 29 days, and months outside 1 to 12 give 0 rather than an error.
  EXPECT_EQ(t.MONTHLEN(2), 29);
  EXPECT_EQ(t.MONTHLEN(2, 1900), 28);
  EXPECT_EQ(t.MONTHLEN(13, 2024), 0);
  EXPECT_EQ(t.MONTHLEN(0, 2024), 0);
  EXPECT_EQ(t.MONTHLEN(-1, 2024), 0);
  const int32_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int32_t m = 1; m <= 12; ++m) EXPECT_EQ(t.MONTHLEN(m, 2023), lengths[m - 1]) << m;
}

TEST(Time, DayNumbersAndMilliseconds) {
  cls_Time& t = TIME();
  struct Day {
    int32_t d, m, y, number;
  };
  // Day numbers count 1 January of year 0 as day 0. Year 0 is a leap year, so 1 January of year 1
  // is day 366, and 29 February 2024 plus five days gives 5 March at 739315.
  for (const Day c : {Day{1, 1, 0, 0},
                      {31, 12, 0, 365},
                      {1, 1, 1, 366},
                      {1, 1, 2000, 730485},
                      {29, 2, 2024, 739310},
                      {-31, -12, 0, -1},
                      {-1, -1, 0, -366},
                      {5, 3, 2024, 739315}})
    EXPECT_EQ(t.DAYSPASSED(c.d, c.m, c.y), c.number) << c.d << "." << c.m << "." << c.y;
  // Months beyond 12 add nothing; days run on past the month's end.
  EXPECT_EQ(t.DAYSPASSED(1, 2147483647, 2000), t.DAYSPASSED(1, 13, 2000));
  EXPECT_EQ(t.DAYSPASSED(32, 1, 2000), t.DAYSPASSED(1, 2, 2000));

  // Arguments run milliseconds, seconds, minutes, hours: 23*3600000 + 59*60000 + 59*1000 + 999 =
  // 86399999.
  EXPECT_EQ(t.MILLIPASSED(999, 59, 59, 23), 86399999);
  EXPECT_EQ(t.MILLIPASSED(0, 0, 0, -1), -3600000);
  EXPECT_EQ(t.MILLIPASSED(0, 0, 90, 0), 5400000);
  EXPECT_EQ(t.MILLIPASSED(-5, 1, 0, 0), -1005);

  // Six million years are about 2.19e9 days and 600 hours are 2.16e9 ms, both beyond 2147483647,
  // so each call must raise the overflow error.
  expectOverflow([&] { t.DAYSPASSED(1, 1, 6000000); }, "DAYSPASSED of year 6000000");
  expectOverflow([&] { t.DAYSPASSED(1, 1, -2147483647 - 1); }, "DAYSPASSED of the smallest year");
  expectOverflow([&] { t.MILLIPASSED(0, 0, 0, 600); }, "MILLIPASSED of 600 hours");
}

TEST(Time, DelayOfTheSupportLibrary) {
  cls_Time t;
  const auto start = Clock::now();
  t.DELAY(30);
  EXPECT_GE(secondsSince(start), 0.029);
  // A negative time is no wait (the old form slept for ever); this must simply come back.
  t.DELAY(-1);
  t.DELAY(-32768);
  t.DELAY(0);
  expectOverflow([&] { t.DELAY(32768); }, "DELAY(32768)");
  expectOverflow([&] { t.DELAY(-32769); }, "DELAY(-32769)");
}

TEST(Time, WaitLetsEventsRunAndNeverRunsOnForEver) {
  cls_Time t;
  {
    CountingPump pump;
    const auto start = Clock::now();
    t.WAIT(0.2);
    EXPECT_GE(secondsSince(start), 0.199);
    EXPECT_GE(pump.rounds, 2);  // rounds of at most 10 ms
  }
  {
    CountingPump pump;
    const auto start = Clock::now();
    t.WAIT(0.05, false);
    EXPECT_GE(secondsSince(start), 0.049);
    EXPECT_EQ(pump.rounds, 0);
  }
  // Zero, negative and NaN times return at once. A pumping wait still runs exactly one round, and
  // a wait without pumping runs none, so the count stays at 1.
  for (const double seconds : {0.0, -1.0, -1e300, std::nan("")}) {
    CountingPump pump;
    t.WAIT(seconds);
    EXPECT_EQ(pump.rounds, 1) << seconds;
    t.WAIT(seconds, false);
    EXPECT_EQ(pump.rounds, 1) << seconds;
  }
}

TEST(Time, PassedRunsOnAcrossMidnight) {
  FixedClock clock({2024, 3, 5, 23, 59, 50, 250});
  // This object is created after the clock is pinned, because PASSED counts seconds from midnight
  // of the creation day: 23*3600 + 59*60 + 50.25 = 86390.25, and ten seconds into the next day
  // gives 86400 + 10.
  cls_Time t;
  EXPECT_DOUBLE_EQ(t.PASSED(), 86390.25);
  clock.set({2024, 3, 6, 0, 0, 10, 0});
  EXPECT_DOUBLE_EQ(t.PASSED(), 86410.0);
  // Day boundaries are calendar days: across the end of a leap February and of a year.
  clock.set({2024, 3, 1, 0, 0, 0, 0});
  cls_Time february;
  clock.set({2025, 1, 1, 1, 0, 0, 0});
  // March to December 2024 hold 306 days, plus one hour into 1 January 2025.
  EXPECT_DOUBLE_EQ(february.PASSED(), 306 * 86400.0 + 3600);
  clock.set({2094, 3, 1, 0, 0, 0, 0});
  // Seventy years are about 2.21e9 seconds, which the test expects to be reported as an overflow.
  expectOverflow([&] { february.PASSED(); }, "PASSED after seventy years");
}

TEST(Time, CurrentDateAndTimeText) {
  LocaleProfile::use(LocaleProfile::german());
  FixedClock clock({2024, 3, 5, 9, 5, 7, 500});
  cls_Time t;
  // The 500 ms are dropped rather than rounded up to 08, and the date follows the German
  // day.month.year order chosen above.
  EXPECT_EQ(t.CURTIME(), u"09:05:07");
  EXPECT_EQ(t.CURDATE(), u"05.03.2024");
}

TEST(Time, TheRootAndItsTdcPart) {
  cls_Time& t = TIME();
  EXPECT_EQ(&t, &TIME());
  cls_TimeTDC& part = t.TDC();
  EXPECT_EQ(&part, &t.TDC());
  EXPECT_NE(&part, &TDC());  // the file tools' own TDC object
  auto replacement = std::make_shared<cls_TimeTDC>();
  t.setTDC(replacement);
  EXPECT_EQ(&t.TDC(), replacement.get());
  t.setTDC(nullptr);
  EXPECT_NE(&t.TDC(), replacement.get());
}
