// The locale profile (German by default, `VIX_LOCALE=en-US` for the other) and the one
// routine of each kind that turns numbers and dates into text and back. The C library's
// locale is never consulted.
#pragma once

#include <optional>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

struct LocaleProfile {
  const char* name;        // "de-DE" or "en-US"
  char16_t decimal;        // ','      '.'
  char16_t thousands;      // '.'      ','
  char16_t dateSeparator;  // '.'      '/'
  bool dayFirst;           // dd.mm.yyyy or m/d/yyyy
  bool twelveHour;         // h:mm:ss AM/PM

  // The profile in force: chosen from VIX_LOCALE on first use, or set by `use`.
  static const LocaleProfile& current();
  static const LocaleProfile& german();
  static const LocaleProfile& english();
  static void use(const LocaleProfile& profile);  // for tests and tools
};

// Numbers as the runtime's CStr writes them: no thousands separators, the profile's
// decimal separator, 15 significant digits for doubles and 7 for singles, exponent
// form "1E+20" outside the plain range.
Text formatDouble(double value);
Text formatSingle(float value);
Text formatCurrency(Currency value);
Text formatDecimal(const Decimal& value);
Text formatInteger(int64_t value);

// A date as the profile's short date and time: the date alone at midnight, the time
// alone on day 0. German "24.12.2026 10:30:00", English "12/24/2026 10:30:00 AM".
Text formatDate(double serial);

// A number in the profile's form, as CDbl reads it: blanks around, a sign, thousands
// separators between digits, the decimal separator, an exponent, "&H" and "&O".
// nullopt when the text is no number. Values beyond the double range raise error 6.
std::optional<double> parseNumber(TextView text);
std::optional<Decimal> parseDecimal(TextView text);
// Whole numbers "&H..." and "&O..." read as the runtime does: up to 16 bits as Integer,
// up to 32 bits as Long (two's complement), more raises error 6.
std::optional<int32_t> parseRadixInteger(TextView text, size_t* consumed = nullptr);

// The runtime's Val: blanks, tabs and line feeds skipped anywhere, "." as decimal point,
// reading stops at the first character that does not fit; no number gives 0.
double val(TextView text);

// Dates the profile reads: d.m.yyyy and d.m.yy (m/d/yyyy and m/d/yy in English), the ISO
// form yyyy-mm-dd, each with an optional time H:MM[:SS] (English also AM/PM), or a time
// alone. Two-digit years 00..29 are 2000..2029, 30..99 are 1930..1999. Nothing else.
std::optional<double> parseDate(TextView text);

// Calendar of the date serial; years 100..9999 as the runtime allows.
struct CivilTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};
std::optional<double> dateSerial(int year, int month, int day);  // nullopt when invalid
double timeSerial(int hour, int minute, int second);
CivilTime civilFromSerial(double serial);  // rounded to the second
double serialFromCivil(const CivilTime& t);
bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Rounding to a whole number, halves to the even neighbour.
double roundHalfEven(double value);

}  // namespace vix
