// The calendar arithmetic under the clock and the TDC value: day numbers from 1 January of
// year 0 (proleptic Gregorian, year 0 a leap year) with 32-bit overflow checks.
#pragma once

#include <cstdint>

namespace vix::timecalc {

// 32-bit arithmetic that fails with the overflow error 6 instead of wrapping.
int32_t add(int32_t a, int32_t b);
int32_t sub(int32_t a, int32_t b);
int32_t mul(int32_t a, int32_t b);
int32_t neg(int32_t a);
int32_t abs(int32_t a);

int32_t yearLength(int32_t year);                  // 365 or 366, for negative years by the same rule
int32_t monthLength(int32_t month, int32_t year);  // 0 outside 1..12
// Day number of a date; any negative argument counts backwards from the end of year |y|.
int32_t daysPassed(int32_t day, int32_t month, int32_t year);
// Milliseconds of a time of day; any negative argument negates the result.
int32_t milliPassed(int32_t milli, int32_t second, int32_t minute, int32_t hour);

}  // namespace vix::timecalc
