/*
 * Converts between UTC seconds and local date values by applying the single offset in force at the
 * hook's moment, then splitting whole days from the second of the day. Both directions use the
 * same currentUtcOffset, and the hook can be swapped so tests control that moment.
 */
#include "files/FileLocalTime.h"

#include "platform/runtime/Locale.h"

namespace vix {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kUnixEpochSerial = 25569;  // 1 January 1970 as a date value

FileTimeClock& hookSlot() {
  static FileTimeClock hook;
  return hook;
}

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  // Rounds toward negative infinity: floorDiv(-1, 86400) is -1, so a moment before 1970 falls on
  // the previous day with a non-negative second.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

FileTimeClock setFileTimeClock(FileTimeClock hook) {
  FileTimeClock old = std::move(hookSlot());
  hookSlot() = std::move(hook);
  return old;
}

int64_t currentUtcOffset() {
  const std::time_t now = hookSlot() ? hookSlot()() : std::time(nullptr);
  std::tm tm{};
  // When the time cannot be broken down, the offset is taken as zero and times stay in UTC.
  if (!localtime_r(&now, &tm)) return 0;
  return tm.tm_gmtoff;
}

double localDateFromUtc(int64_t utcSeconds) {
  const int64_t local = utcSeconds + currentUtcOffset();
  const int64_t days = floorDiv(local, kSecondsPerDay);
  // Always 0 to 86399 because of the floor division. For example, local 90061 gives day 1 (serial
  // 25570) and second 3661, which is 01:01:01.
  const int64_t second = local - days * kSecondsPerDay;
  CivilTime t = civilFromSerial(static_cast<double>(days + kUnixEpochSerial));
  t.hour = static_cast<int>(second / 3600);
  t.minute = static_cast<int>(second / 60 % 60);
  t.second = static_cast<int>(second % 60);
  return serialFromCivil(t);
}

int64_t utcFromLocalDate(double localDate) {
  const CivilTime t = civilFromSerial(localDate);
  // Rebuilding midnight from the civil date takes the whole day number without relying on how the
  // fraction rounds.
  const CivilTime midnight{t.year, t.month, t.day, 0, 0, 0};
  const int64_t days = static_cast<int64_t>(serialFromCivil(midnight)) - kUnixEpochSerial;
  return days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second - currentUtcOffset();
}

}  // namespace vix
