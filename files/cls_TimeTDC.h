// The TDC time value: a moment (or, read relatively, a duration) as one text of a millisecond
// part and a day part. cls_TimeTDC compares, tests and prints TDCs; its parts build them
// (CREATE), subtract them (CALC) and take them apart (PARSE).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

class cls_TimeTDCCreate {
 public:
  // Raises error 4000 "TIME_GET_TDC" for the first part out of range: month, day, milli,
  // second, minute, hour. Years below 0 count backwards from day 0.
  Text SPECIFIC(int32_t pYear, int32_t pMonth, int32_t pDay, int32_t pHour = 0, int32_t pMinute = 0,
                int32_t pSecond = 0, int32_t pMilli = 0);
  Text CURRENT();  // the present local moment, to the second
  Text DIRECT(int32_t pMilli, int32_t pDays);
};

class cls_TimeTDCParse {
 public:
  int32_t DAYS(const Text& pTDC);
  int32_t MILLIS(const Text& pTDC);
  void FULL(const Text& pTDC, int32_t& rYear, int32_t& rMonth, int32_t& rDay, int32_t& rHour,
            int32_t& rMinute, int32_t& rSecond, int32_t& rMilli, bool pRelative = false);
  Text DATEYEAR(const Text& pTDC, bool pRelative = false);
  Text DATEMONTH(const Text& pTDC, bool pRelative = false);
  Text DATEDAY(const Text& pTDC, bool pRelative = false);
  Text TIMEHOUR(const Text& pTDC, bool pRelative = false);
  Text TIMEMINUTE(const Text& pTDC, bool pRelative = false);
  Text TIMESECOND(const Text& pTDC, bool pRelative = false);
  Text TIMEMILLI(const Text& pTDC, bool pRelative = false);
};

class cls_TimeTDCCalc {
 public:
  // pTDC2 minus pTDC1, in normal form.
  Text DISTANCE(const Text& pTDC1, const Text& pTDC2);
  // True when more than pSeconds seconds and pMillis milliseconds have passed since pTDC.
  // The whole elapsed time counts, not only its seconds field.
  bool TIMEOUT(const Text& pTDC, int32_t pSeconds, int32_t pMillis = 0);
};

class cls_TimeTDC {
 public:
  // The parts, each created on first use; setting an empty pointer lets the next read make
  // a fresh one.
  cls_TimeTDCCreate& CREATE();
  cls_TimeTDCCalc& CALC();
  cls_TimeTDCParse& PARSE();
  void setCREATE(std::shared_ptr<cls_TimeTDCCreate> pPart);
  void setCALC(std::shared_ptr<cls_TimeTDCCalc> pPart);
  void setPARSE(std::shared_ptr<cls_TimeTDCParse> pPart);

  Variant CORRECT(const Text& pTDC);  // the TDC in normal form, as a text value
  // 0 the stored parts, 1 date, 2 time of day, 3 both; any other format the empty text.
  Text INFO(const Text& pTDC, int32_t pFormat = 0, bool pRelative = false);
  bool NEGATIVE(const Text& pTDC);
  // 1 when pTDC1 is earlier, -1 when later, 0 for the same moment in any form.
  int32_t COMPARE(const Text& pTDC1, const Text& pTDC2);
  bool ZERO(const Text& pTDC);
  bool EQUAL(const Text& pTDC1, const Text& pTDC2);  // the stored parts, not the moment
  bool BETWEEN(const Text& pBorder1, const Text& pTDC, const Text& pBorder2, bool pIncluding = true);
  Text CURRENT();

 private:
  std::shared_ptr<cls_TimeTDCCreate> create_;
  std::shared_ptr<cls_TimeTDCCalc> calc_;
  std::shared_ptr<cls_TimeTDCParse> parse_;
};

// The second TDC object, beside the TIME root's own part: the file tools' dates use it.
cls_TimeTDC& TDC();

}  // namespace vix
