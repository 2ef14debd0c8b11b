/*
 * Reads the local clock into a date serial cut to whole seconds, and formats a serial back into a
 * zero-padded stamp.
 */
#include "starter/flow/StarterTime.h"

#include <cstdio>

#include "files/LocalClock.h"
#include "platform/runtime/Locale.h"

namespace vix::starter {

double starterNow() {
  const LocalMoment now = localNow();
  return serialFromCivil(CivilTime{now.year, now.month, now.day, now.hour, now.minute, now.second});
}

Text starterStamp(double pSerial) {
  const CivilTime t = civilFromSerial(pSerial);
  char text[32];
  // Each field is zero-padded, so month 3 prints as "03"; the 19 characters fit the 32-byte
  // buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return fromUtf8(text);
}

}  // namespace vix::starter
