// The starter's clock and its stamp form: the current local time to the second as a date
// serial, and "yyyy-mm-dd HH:MM:SS", the form every time value of the starter is stored in.
#pragma once

#include "platform/runtime/Text.h"

namespace vix::starter {

// Now, on the local clock (which tests may replace), cut to the whole second.
double starterNow();
// pSerial as "yyyy-mm-dd HH:MM:SS" (24-hour clock).
Text starterStamp(double pSerial);

}  // namespace vix::starter
