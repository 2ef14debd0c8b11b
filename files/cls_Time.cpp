/*
 * Gives the time root. Calendar counts go to the timecalc helpers. A delay runs through Port_Delay
 * of a support library loaded on first use. A wait runs against a steady-clock deadline. The root
 * also gives the local time and date as text and keeps a seconds counter. The single root is built
 * on first call, and its constructor fixes the start moment, so PASSED counts from midnight of
 * that day and keeps rising past midnight. The TDC part is made only when first asked for.
 */
#include "files/cls_Time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "files/TimeCalendar.h"
#include "files/cls_TimeTDC.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/SupportLibrary.h"

namespace vix {

namespace {
// Static, so the library is loaded only on the first DELAY that passes its range check, and only
// once.
SupportLibrary& prutime() {
  static SupportLibrary library("libprutime.so");
  return library;
}

// A day number of each moment, so subtracting two gives whole days between their dates.
int32_t dayNumber(const LocalMoment& m) {
  return timecalc::daysPassed(m.day, m.month, m.year);
}

double secondsSinceMidnight(const LocalMoment& m) {
  return m.hour * 3600.0 + m.minute * 60.0 + m.second + m.millisecond / 1000.0;
}
}  // namespace

cls_Time& TIME() {
  static cls_Time root;
  return root;
}

cls_Time::cls_Time() {
  PASSED();
}

cls_TimeTDC& cls_Time::TDC() {
  if (!tdc_) tdc_ = std::make_shared<cls_TimeTDC>();
  return *tdc_;
}

void cls_Time::setTDC(std::shared_ptr<cls_TimeTDC> pTDC) {
  tdc_ = std::move(pTDC);
}

int32_t cls_Time::MONTHLEN(int32_t pMonth, int32_t pYear) {
  return timecalc::monthLength(pMonth, pYear);
}

int32_t cls_Time::DAYSPASSED(int32_t pDay, int32_t pMonth, int32_t pYear) {
  return timecalc::daysPassed(pDay, pMonth, pYear);
}

int32_t cls_Time::YEARLEN(int32_t pYear) {
  return timecalc::yearLength(pYear);
}

int32_t cls_Time::MILLIPASSED(int32_t pMilli, int32_t pSecond, int32_t pMinute, int32_t pHour) {
  return timecalc::milliPassed(pMilli, pSecond, pMinute, pHour);
}

void cls_Time::DELAY(int32_t pMilliseconds) {
  // Port_Delay takes a 16-bit count, so the accepted range is exactly that of int16_t.
  if (pMilliseconds < -32768 || pMilliseconds > 32767) raise(err::kOverflow);
  // The platform's sleep read a negative time as an endless one; it is no wait at all.
  if (pMilliseconds < 0) return;
  using PortDelay = int16_t (*)(int16_t);
  prutime().get<PortDelay>("Port_Delay")(static_cast<int16_t>(pMilliseconds));
}

void cls_Time::WAIT(double pDelaySeconds, bool pDoEvents) {
  // Written as a negation so a not-a-number delay takes this path as well.
  if (!(pDelaySeconds > 0)) {
    if (pDoEvents) pumpEvents();
    return;
  }
  // About thirty years: far beyond any wait, and still inside the clock's range.
  constexpr double kLongest = 1e9;
  // Clamped before conversion: 1e9 seconds are 1e18 nanoseconds, still below the int64 limit of
  // about 9.2e18.
  const auto span = std::chrono::duration<double>(std::min(pDelaySeconds, kLongest));
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
  if (pDoEvents) {
    waitUntil(deadline);
  } else {
    std::this_thread::sleep_until(deadline);
  }
}

Text cls_Time::CURTIME() {
  const LocalMoment now = localNow();
  return formatDate(timeSerial(now.hour, now.minute, now.second));
}

Text cls_Time::CURDATE() {
  const LocalMoment now = localNow();
  // If dateSerial gives no value, serial 0 is formatted instead.
  return formatDate(dateSerial(now.year, now.month, now.day).value_or(0.0));
}

double cls_Time::PASSED() {
  const LocalMoment now = localNow();
  if (!startSet_) {
    start_ = now;
    startSet_ = true;
  }
  // Started at 23:00 and read at 01:00 the next day gives one day, so 3600 + 86400 = 90000
  // seconds.
  const int32_t days = timecalc::sub(dayNumber(now), dayNumber(start_));
  return secondsSinceMidnight(now) + timecalc::mul(days, 86400);
}

}  // namespace vix
