/*
 * Creates, reads, compares and measures TDC values, text that tdctext packs from two parts:
 * milliseconds within a day and a day count. specific checks civil fields and turns them into
 * parts. correct brings both parts to one sign with the milliseconds inside one day. full turns
 * parts back into calendar fields, or into rough years and months when relative. distance and
 * compare work on corrected differences, and the TDC root hands out CREATE, CALC and PARSE parts,
 * each made on first use.
 */
#include "files/cls_TimeTDC.h"

#include <string>

#include "files/LocalClock.h"
#include "files/TdcText.h"
#include "files/TimeCalendar.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {
using tdctext::Parts;
namespace tc = timecalc;

constexpr int32_t kDayMillis = 86400000;

struct Fields {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
};

Text decimal(int64_t n) {
  return fromUtf8(std::to_string(n));
}

// Whole days move out of the milliseconds, one day is borrowed so both parts share a sign, and a
// value still negative anywhere is made negative in both. Example: 90000000 ms and 0 days give
// 3600000 ms and 1 day. -1000 ms and 2 days give 86399000 ms and 1 day.
Parts correct(Parts p) {
  int32_t m = p.milli, d = p.days;
  if (m <= -kDayMillis || m >= kDayMillis) {
    const int32_t q = m / kDayMillis;
    d = tc::add(d, q);
    m -= q * kDayMillis;
  }
  if (d > 0 && m < 0) {
    d -= 1;
    m += kDayMillis;
  }
  if (d < 0 && m > 0) {
    d += 1;
    m -= kDayMillis;
  }
  if (m < 0 || d < 0) {
    m = -tc::abs(m);
    d = -tc::abs(d);
  }
  return {m, d};
}

// Splits a non-negative count within a day: 3723004 gives 1 h, 2 min, 3 s and 4 ms.
void timeFields(int32_t millis, Fields& f) {
  f.hour = millis / 3600000;
  int32_t rest = millis - f.hour * 3600000;
  f.minute = rest / 60000;
  rest -= f.minute * 60000;
  f.second = rest / 1000;
  f.milli = rest - f.second * 1000;
}

Fields full(Parts p, bool relative) {
  Fields f;
  int32_t m = p.milli, d = p.days;
  if (relative) {
    // Relative values are spans with 365-day years and 30-day months: 400 days give year 1, month
    // 1, day 5.
    f.year = d / 365;
    f.month = (d % 365) / 30;
    f.day = (d % 365) % 30;
    timeFields(m, f);
    return f;
  }
  const bool negative = d < 0 || m < 0;
  if (negative) {
    d = tc::add(d, 1);
    if (m < 0) {
      m += kDayMillis;
      d = tc::sub(d, 1);
    }
  }
  const int32_t days = tc::abs(d);
  timeFields(tc::abs(m), f);
  // Cycles of 400, 100, 4 and 1 years; the shift by one day makes year 0's extra day fit.
  const int32_t n = days - 1;
  const int32_t q400 = n / 146097;
  int32_t r = n % 146097;
  const int32_t q100 = r / 36524;
  r %= 36524;
  const int32_t q4 = r / 1461;
  r %= 1461;
  const int32_t q1 = r / 365;
  const int32_t year = tc::add(tc::mul(q400, 400), q100 * 100 + q4 * 4 + q1);
  int32_t offset = tc::sub(days, tc::daysPassed(1, 1, year));
  // Months come off from January: an offset of 40 leaves 9 after January's 31 days, giving month
  // 2, day 10.
  if (!negative) {
    int32_t month = 1;
    while (month < 12 && offset >= tc::monthLength(month, year)) offset -= tc::monthLength(month++, year);
    f.year = year;
    f.month = month;
    f.day = offset + 1;
  } else {
    // A negative value counts back from December of the mirror year, matching how specific stores
    // years below zero.
    int32_t month = 12;
    while (month > 1 && offset >= tc::monthLength(month, year)) offset -= tc::monthLength(month--, year);
    f.year = -year - 1;
    f.month = month;
    f.day = tc::monthLength(month, year) - offset;
  }
  return f;
}

Fields fullOf(const Text& tdc, bool relative) {
  return full(tdctext::unpack(tdc), relative);
}

[[noreturn]] void invalid(const std::string& description) {
  raiseLibrary("TIME_GET_TDC", description);
}

Text specific(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
              int32_t milli) {
  // Checks run month, day, milliseconds, seconds, minutes, hours, and the first bad one raises
  // TIME_GET_TDC; the day's bound depends on month and year.
  if (month < 1 || month > 12) invalid("Invalid value for pMonth [1-12]");
  const int32_t length = tc::monthLength(month, year);
  if (day < 1 || day > length) {
    invalid("Invalid value for pDay in this month / year [1-" + std::to_string(length) + " in month " +
            std::to_string(month) + " of year " + std::to_string(year) + "]");
  }
  if (milli < 0 || milli > 999) invalid("Invalid value for pMilli [0-999]");
  if (second < 0 || second > 59) invalid("Invalid value for pSecond [0-59]");
  if (minute < 0 || minute > 59) invalid("Invalid value for pMinute [0-59]");
  if (hour < 0 || hour > 23) invalid("Invalid value for pHour [0-23]");
  if (year < 0) {
    // Counted backwards from the end of the mirror year |year| - 1.
    year += 1;
    month = -month;
    day = -day;
  }
  // Corrected before packing, so every created value has both parts of one sign.
  const Parts parts{tc::milliPassed(milli, second, minute, hour), tc::daysPassed(day, month, year)};
  return tdctext::pack(correct(parts));
}

Parts distance(const Text& tdc1, const Text& tdc2) {
  const Parts a = tdctext::unpack(tdc1), b = tdctext::unpack(tdc2);
  // b minus a, part by part: positive when tdc2 is later than tdc1.
  return correct({tc::sub(b.milli, a.milli), tc::sub(b.days, a.days)});
}

int32_t compare(const Text& tdc1, const Text& tdc2) {
  const Parts e = distance(tdc1, tdc2);
  // After correction both parts share a sign, so either one negative means tdc2 is earlier.
  if (e.milli < 0 || e.days < 0) return -1;
  return e.milli == 0 && e.days == 0 ? 0 : 1;
}
}  // namespace

cls_TimeTDC& TDC() {
  static cls_TimeTDC root;
  return root;
}

// --- CREATE ---

Text cls_TimeTDCCreate::SPECIFIC(int32_t pYear, int32_t pMonth, int32_t pDay, int32_t pHour, int32_t pMinute,
                                 int32_t pSecond, int32_t pMilli) {
  return specific(pYear, pMonth, pDay, pHour, pMinute, pSecond, pMilli);
}

Text cls_TimeTDCCreate::CURRENT() {
  const LocalMoment now = localNow();
  // Taken to the second; the milliseconds are always 0.
  return specific(now.year, now.month, now.day, now.hour, now.minute, now.second, 0);
}

Text cls_TimeTDCCreate::DIRECT(int32_t pMilli, int32_t pDays) {
  // Packed as given without correct, so mixed signs or a full day of milliseconds stay until
  // CORRECT.
  return tdctext::pack({pMilli, pDays});
}

// --- PARSE ---

int32_t cls_TimeTDCParse::DAYS(const Text& pTDC) {
  // The stored part as it stands, not corrected.
  return tdctext::unpack(pTDC).days;
}

int32_t cls_TimeTDCParse::MILLIS(const Text& pTDC) {
  return tdctext::unpack(pTDC).milli;
}

void cls_TimeTDCParse::FULL(const Text& pTDC, int32_t& rYear, int32_t& rMonth, int32_t& rDay, int32_t& rHour,
                            int32_t& rMinute, int32_t& rSecond, int32_t& rMilli, bool pRelative) {
  const Fields f = fullOf(pTDC, pRelative);
  rYear = f.year;
  rMonth = f.month;
  rDay = f.day;
  rHour = f.hour;
  rMinute = f.minute;
  rSecond = f.second;
  rMilli = f.milli;
}

// Each of these getters unpacks and converts the whole value again for its one field.
Text cls_TimeTDCParse::DATEYEAR(const Text& pTDC, bool pRelative) {
  return decimal(fullOf(pTDC, pRelative).year);
}
Text cls_TimeTDCParse::DATEMONTH(const Text& pTDC, bool pRelative) {
  return decimal(fullOf(pTDC, pRelative).month);
}
Text cls_TimeTDCParse::DATEDAY(const Text& pTDC, bool pRelative) {
  return decimal(fullOf(pTDC, pRelative).day);
}
Text cls_TimeTDCParse::TIMEHOUR(const Text& pTDC, bool pRelative) {
  return decimal(fullOf(pTDC, pRelative).hour);
}
Text cls_TimeTDCParse::TIMEMINUTE(const Text& pTDC, bool pRelative) {
  return decimal(fullOf(pTDC, pRelative).minute);
}
Text cls_TimeTDCParse::TIMESECOND(const Text& pTDC, bool pRelative) {
  return decimal(fullOf(pTDC, pRelative).second);
}
Text cls_TimeTDCParse::TIMEMILLI(const Text& pTDC, bool pRelative) {
  return decimal(fullOf(pTDC, pRelative).milli);
}

// --- CALC ---

Text cls_TimeTDCCalc::DISTANCE(const Text& pTDC1, const Text& pTDC2) {
  return tdctext::pack(distance(pTDC1, pTDC2));
}

bool cls_TimeTDCCalc::TIMEOUT(const Text& pTDC, int32_t pSeconds, int32_t pMillis) {
  // The old form looked at the seconds field of the elapsed time alone, so a minute or more
  // never timed out; the whole elapsed time is what a time-out means.
  const Parts e = distance(pTDC, cls_TimeTDCCreate().CURRENT());
  // 64 bits are needed, since 30 days are already 2592000000 ms. The span runs from pTDC to now,
  // and only a strictly longer span times out: a limit of 5 s and 0 ms against exactly 5000 ms
  // gives false.
  const int64_t elapsed = int64_t(e.days) * kDayMillis + e.milli;
  return elapsed > int64_t(pSeconds) * 1000 + pMillis;
}

// --- cls_TimeTDC ---

cls_TimeTDCCreate& cls_TimeTDC::CREATE() {
  // Made on first call; an empty pointer given to setCREATE lets the next call make a fresh one.
  if (!create_) create_ = std::make_shared<cls_TimeTDCCreate>();
  return *create_;
}

cls_TimeTDCCalc& cls_TimeTDC::CALC() {
  if (!calc_) calc_ = std::make_shared<cls_TimeTDCCalc>();
  return *calc_;
}

cls_TimeTDCParse& cls_TimeTDC::PARSE() {
  if (!parse_) parse_ = std::make_shared<cls_TimeTDCParse>();
  return *parse_;
}

void cls_TimeTDC::setCREATE(std::shared_ptr<cls_TimeTDCCreate> pPart) {
  create_ = std::move(pPart);
}
void cls_TimeTDC::setCALC(std::shared_ptr<cls_TimeTDCCalc> pPart) {
  calc_ = std::move(pPart);
}
void cls_TimeTDC::setPARSE(std::shared_ptr<cls_TimeTDCParse> pPart) {
  parse_ = std::move(pPart);
}

Variant cls_TimeTDC::CORRECT(const Text& pTDC) {
  return Variant(tdctext::pack(correct(tdctext::unpack(pTDC))));
}

Text cls_TimeTDC::INFO(const Text& pTDC, int32_t pFormat, bool pRelative) {
  // Format 0 shows the raw parts, such as [3600000]:[1]. Formats 1 to 3 give date, time or both,
  // unpadded and without milliseconds, and any other format gives empty text.
  if (pFormat == 0) {
    const Parts p = tdctext::unpack(pTDC);
    Text out = u"[";
    out += decimal(p.milli);
    out += u"]:[";
    out += decimal(p.days);
    out += u']';
    return out;
  }
  if (pFormat < 1 || pFormat > 3) return Text();
  const Fields f = fullOf(pTDC, pRelative);
  const Text date = decimal(f.year) + u"-" + decimal(f.month) + u"-" + decimal(f.day);
  const Text time = decimal(f.hour) + u":" + decimal(f.minute) + u":" + decimal(f.second);
  if (pFormat == 1) return date;
  if (pFormat == 2) return time;
  return date + u" " + time;
}

bool cls_TimeTDC::NEGATIVE(const Text& pTDC) {
  // Reads the raw parts, so an uncorrected value counts as negative if either part is below zero.
  const Parts p = tdctext::unpack(pTDC);
  return p.days < 0 || p.milli < 0;
}

int32_t cls_TimeTDC::COMPARE(const Text& pTDC1, const Text& pTDC2) {
  return compare(pTDC1, pTDC2);
}

bool cls_TimeTDC::ZERO(const Text& pTDC) {
  // Raw parts are compared, so DIRECT(86400000, -1), which corrects to zero, is not zero here;
  // EQUAL does the same, while COMPARE corrects.
  return tdctext::unpack(pTDC) == Parts{};
}

bool cls_TimeTDC::EQUAL(const Text& pTDC1, const Text& pTDC2) {
  return tdctext::unpack(pTDC1) == tdctext::unpack(pTDC2);
}

bool cls_TimeTDC::BETWEEN(const Text& pBorder1, const Text& pTDC, const Text& pBorder2, bool pIncluding) {
  // The borders may come in either order, and the one not later becomes low. With pIncluding, a
  // value equal to a border counts as inside.
  const bool inOrder = compare(pBorder1, pBorder2) >= 0;
  const Text& low = inOrder ? pBorder1 : pBorder2;
  const Text& high = inOrder ? pBorder2 : pBorder1;
  const int32_t afterLow = compare(low, pTDC), beforeHigh = compare(pTDC, high);
  return pIncluding ? afterLow >= 0 && beforeHigh >= 0 : afterLow > 0 && beforeHigh > 0;
}

Text cls_TimeTDC::CURRENT() {
  return CREATE().CURRENT();
}

}  // namespace vix
