/*
 * Serves the current local date and time, either from a replaceable hook or from the system clock
 * broken down with localtime_r. Reading and replacing the hook share one function-local static.
 */
#include "files/LocalClock.h"

#include <chrono>
#include <ctime>

namespace vix {

namespace {
LocalClockHook& hookSlot() {
  static LocalClockHook hook;
  return hook;
}

LocalMoment systemNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  // The milliseconds come from the same reading as the seconds, so both describe one moment.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  LocalMoment m;
  m.year = tm.tm_year + 1900;
  m.month = tm.tm_mon + 1;
  m.day = tm.tm_mday;
  m.hour = tm.tm_hour;
  m.minute = tm.tm_min;
  m.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second is no valid TDC second
  // Before 1970 the remainder is negative, so it is moved into the range 0 to 999.
  m.millisecond = static_cast<int32_t>(millis < 0 ? millis + 1000 : millis);
  return m;
}
}  // namespace

LocalMoment localNow() {
  // A non-empty hook answers every caller until it is replaced.
  if (const LocalClockHook& hook = hookSlot()) return hook();
  return systemNow();
}

LocalClockHook setLocalClock(LocalClockHook hook) {
  LocalClockHook old = std::move(hookSlot());
  hookSlot() = std::move(hook);
  return old;
}

}  // namespace vix
