// The time root TIME: month and year lengths, day and millisecond counts, the delay of
// the support library PRUTIME, the wait that lets window events run, and a seconds counter.
#pragma once

#include <cstdint>
#include <memory>

#include "files/LocalClock.h"
#include "platform/runtime/Text.h"

namespace vix {

class cls_TimeTDC;

class cls_Time {
 public:
  // Starts the seconds counter of PASSED.
  cls_Time();

  // The TDC part, created on first use; setting an empty pointer lets the next read make
  // a fresh one.
  cls_TimeTDC& TDC();
  void setTDC(std::shared_ptr<cls_TimeTDC> pTDC);

  int32_t MONTHLEN(int32_t pMonth, int32_t pYear = 0);
  int32_t DAYSPASSED(int32_t pDay, int32_t pMonth, int32_t pYear);
  int32_t YEARLEN(int32_t pYear);
  int32_t MILLIPASSED(int32_t pMilli, int32_t pSecond, int32_t pMinute, int32_t pHour);

  // Sleeps in PRUTIME's Port_Delay. Outside -32768..32767 fails with the overflow error
  // before the library is touched; a negative time returns at once.
  void DELAY(int32_t pMilliseconds);
  // Waits on a steady clock; with pDoEvents pending window events run between rounds of at
  // most 10 ms. Zero, negative or not-a-number seconds return after one round.
  void WAIT(double pDelaySeconds, bool pDoEvents = true);

  Text CURTIME();  // the time of day in the locale profile's form
  Text CURDATE();  // the date in the locale profile's short form
  // Seconds since midnight of the day this object started, running on across midnight.
  double PASSED();

 private:
  std::shared_ptr<cls_TimeTDC> tdc_;
  LocalMoment start_;
  bool startSet_ = false;
};

// The global time root, created on first use.
cls_Time& TIME();

}  // namespace vix
