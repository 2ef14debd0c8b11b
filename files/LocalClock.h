// The local wall clock that the clock root and the TDC value read (date, time of day and
// milliseconds in the machine's time zone); tests put a clock of their own in its place.
#pragma once

#include <cstdint>
#include <functional>

namespace vix {

struct LocalMoment {
  int32_t year = 0, month = 1, day = 1;
  int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalMoment localNow();

using LocalClockHook = std::function<LocalMoment()>;
// Replaces the clock (an empty hook restores the real one); returns the previous hook.
LocalClockHook setLocalClock(LocalClockHook hook);

}  // namespace vix
