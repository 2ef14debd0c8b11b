// The one conversion between file times (UTC seconds) and the suite's local date values,
// shared by the time stamps and the file tools' dates. As on Windows, every stamp is shifted
// by the offset from UTC in force now, not by the offset of the stamp's own date: a stamp
// written under winter rules reads back one hour later under summer rules.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace vix {

// The present moment whose local offset the conversion uses; tests put a clock of their
// own in its place (an empty hook restores the real one). Returns the previous hook.
using FileTimeClock = std::function<std::time_t()>;
FileTimeClock setFileTimeClock(FileTimeClock hook);

// Seconds that local time is ahead of UTC now (the time zone's rules at the clock's moment).
int64_t currentUtcOffset();

// UTC seconds since 1970 to a local date value (days since 30 December 1899), to the second.
double localDateFromUtc(int64_t utcSeconds);
// A local date value (rounded to the second) back to UTC seconds since 1970.
int64_t utcFromLocalDate(double localDate);

}  // namespace vix
