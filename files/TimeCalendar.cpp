/*
 * Computes day numbers and millisecond counts with checked 32-bit arithmetic. Every add, sub, mul
 * and neg call raises overflow instead of wrapping, and daysPassed and milliPassed are built only
 * from these calls.
 */
#include "files/TimeCalendar.h"

#include <algorithm>

#include "platform/runtime/Error.h"

namespace vix::timecalc {

namespace {
[[noreturn]] void overflow() {
  raise(err::kOverflow);
}
}  // namespace

int32_t add(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) overflow();
  return r;
}

int32_t sub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) overflow();
  return r;
}

int32_t mul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) overflow();
  return r;
}

int32_t neg(int32_t a) {
  // Negating through sub makes INT32_MIN raise overflow rather than stay negative.
  return sub(0, a);
}

int32_t abs(int32_t a) {
  return a < 0 ? neg(a) : a;
}

int32_t yearLength(int32_t year) {
  // C++ remainders take the sign of the dividend, as the rule for negative years wants.
  if (year % 4 != 0) return 365;
  if (year % 100 != 0) return 366;
  return year % 400 == 0 ? 366 : 365;
}

int32_t monthLength(int32_t month, int32_t year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return yearLength(year) == 366 ? 29 : 28;
    default:
      return 0;
  }
}

int32_t daysPassed(int32_t day, int32_t month, int32_t year) {
  const bool negative = day < 0 || month < 0 || year < 0;
  const int32_t d = abs(day), m = abs(month), y = abs(year);
  // Days before year y: y=1 gives 365 + 1 = 366 (year 0 is a leap year), and y=4 gives 1460 + 1 +
  // 0 = 1461. The +1 stands in for year 0's leap day whenever y's own leap day, counted in y/4,
  // has not passed yet.
  int32_t total = add(add(sub(add(mul(y, 365), y / 4), y / 100), y / 400), yearLength(y) == 366 ? 0 : 1);
  if (!negative) {
    // Months past 12 have no length, so the walk can stop there.
    for (int32_t k = 1; k < std::min<int32_t>(m, 13); ++k) total = add(total, monthLength(k, y));
    return add(total, sub(d, 1));
  }
  // Counts the months from 12 down to m: (-1, -12, 0) sums 31 and returns -(31 - 1 + 1) = -31.
  for (int32_t k = 12; k >= m; --k) total = add(total, monthLength(k, y));
  return neg(add(sub(total, d), 1));
}

int32_t milliPassed(int32_t milli, int32_t second, int32_t minute, int32_t hour) {
  const bool negative = milli < 0 || second < 0 || minute < 0 || hour < 0;
  // 1 hour gives ((1*60+0)*60+0)*1000 = 3600000; hours above 596 overflow.
  const int32_t value =
      add(mul(add(mul(add(mul(abs(hour), 60), abs(minute)), 60), abs(second)), 1000), abs(milli));
  return negative ? neg(value) : value;
}

}  // namespace vix::timecalc
