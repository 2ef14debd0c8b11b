/*
 * Converts numbers and dates between their binary forms and text under one of two fixed locale
 * profiles, never the C library's locale. The profile in force is an atomic pointer, chosen from
 * VIX_LOCALE on the first call to current() and replaceable by use(). The formatters and parsers
 * that depend on separators or date order read it on each call. Dates are serials counting days
 * from 30 December 1899, with the time as a fraction; they are converted through day counts from
 * 1970 and the fixed offset kEpochOffset. Number parsing scans text into an ASCII buffer for
 * std::from_chars and raises error 6 on overflow.
 */
#include "platform/runtime/Locale.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/runtime/Error.h"

namespace vix {

namespace {

constexpr LocaleProfile kGerman{"de-DE", u',', u'.', u'.', true, false};
constexpr LocaleProfile kEnglish{"en-US", u'.', u',', u'/', false, true};

// Null until the first current() call. It holds pointers only to the static profiles or to
// whatever use() is given, which must outlive every later call.
std::atomic<const LocaleProfile*> gProfile{nullptr};

const LocaleProfile& fromEnvironment() {
  const char* v = std::getenv("VIX_LOCALE");
  // Any other value, or no variable at all, selects German.
  if (v && (std::strcmp(v, "en-US") == 0 || std::strcmp(v, "en_US") == 0)) return kEnglish;
  return kGerman;
}

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Shortest of plain and exponent form at the given significant digits, the exponent as the
// runtime writes it ("1E+20", "1,5E-07").
Text formatSignificant(double value, int digits) {
  // Both +0 and -0 return "0" here, so no minus sign is ever printed for zero.
  if (value == 0) return u"0";
  char buf[64];
  // Precision counts significant digits, and general format picks plain or exponent form; 1e20 at
  // 15 digits comes out "1e+20". The loop below then swaps in the profile's decimal separator and
  // an upper-case E.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  const char16_t dec = LocaleProfile::current().decimal;
  Text out;
  out.reserve(static_cast<size_t>(res.ptr - buf));
  for (const char* c = buf; c != res.ptr; ++c) {
    out.push_back(*c == '.' ? dec : (*c == 'e' ? u'E' : static_cast<char16_t>(*c)));
  }
  return out;
}

}  // namespace

const LocaleProfile& LocaleProfile::current() {
  const LocaleProfile* p = gProfile.load(std::memory_order_acquire);
  // Two threads racing here both read the environment and store the profile it names.
  if (!p) {
    p = &fromEnvironment();
    gProfile.store(p, std::memory_order_release);
  }
  return *p;
}
const LocaleProfile& LocaleProfile::german() {
  return kGerman;
}
const LocaleProfile& LocaleProfile::english() {
  return kEnglish;
}
void LocaleProfile::use(const LocaleProfile& profile) {
  gProfile.store(&profile, std::memory_order_release);
}

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double r = std::round(value);
  // Exact halves go to the even neighbour by rounding half the value: 2.5 gives 2*round(1.25) = 2,
  // 3.5 gives 2*round(1.75) = 4, and -2.5 gives -2.
  if (std::fabs(value - std::trunc(value)) == 0.5) return 2.0 * std::round(value / 2.0);
  return r;
}

Text formatDouble(double value) {
  return formatSignificant(value, 15);
}
Text formatSingle(float value) {
  return formatSignificant(static_cast<double>(value), 7);
}
Text formatInteger(int64_t value) {
  const std::string s = std::to_string(value);
  return Text(s.begin(), s.end());
}

Text formatCurrency(Currency value) {
  const bool negative = value.raw < 0;
  // Magnitude as unsigned so that the smallest value does not overflow.
  const uint64_t mag =
      negative ? uint64_t(0) - static_cast<uint64_t>(value.raw) : static_cast<uint64_t>(value.raw);
  // raw holds ten-thousandths. Raw 10500 gives whole "1" and fraction "500", which is padded to
  // "0500" and trimmed to "05", so the German text is "1,05"; raw 20000 leaves no fraction and
  // prints "2".
  std::string whole = std::to_string(mag / 10000);
  std::string frac = std::to_string(mag % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  Text out;
  if (negative) out.push_back(u'-');
  out.append(whole.begin(), whole.end());
  if (!frac.empty()) {
    out.push_back(LocaleProfile::current().decimal);
    out.append(frac.begin(), frac.end());
  }
  return out;
}

Text formatDecimal(const Decimal& d) {
  const bool negative = d.mantissa < 0;
  // Negated in unsigned 128-bit arithmetic so the most negative mantissa still has a magnitude.
  unsigned __int128 mag = negative ? -static_cast<unsigned __int128>(d.mantissa) : d.mantissa;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mag % 10)));
    mag /= 10;
  } while (mag);
  // Pads so that at least one digit stays left of the point: mantissa -5 at scale 2 becomes "005",
  // which splits into "0" and "05" and prints as "-0,05" in German.
  if (digits.size() <= d.scale) digits.insert(0, d.scale + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - d.scale);
  std::string frac = digits.substr(digits.size() - d.scale);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  Text out;
  // The minus sign is written only when a non-zero digit is printed.
  if (negative && (whole != "0" || !frac.empty())) out.push_back(u'-');
  out.append(whole.begin(), whole.end());
  if (!frac.empty()) {
    out.push_back(LocaleProfile::current().decimal);
    out.append(frac.begin(), frac.end());
  }
  return out;
}

bool isLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Treats January and February as months 13 and 14 of the previous year, so the leap day falls at
  // the end of the shifted year; 1970-01-01 comes out as 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 as a date serial
}  // namespace

std::optional<double> dateSerial(int year, int month, int day) {
  // Years outside 100..9999 and impossible days such as 29 February 1900 give nullopt.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
    return std::nullopt;
  }
  // The serial counts from 30 December 1899, so 1970-01-01 gives 25569 and 1899-12-30 gives 0.
  return static_cast<double>(daysFromCivil(year, month, day) + kEpochOffset);
}

double timeSerial(int hour, int minute, int second) {
  return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

CivilTime civilFromSerial(double serial) {
  // The day is the whole part toward zero; the time is the fraction's magnitude, so
  // -1.25 is 29 December 1899, 06:00.
  double day = std::trunc(serial);
  // Rounding to the second can reach a full day: 0.999999999 rounds to 86400 seconds, which is
  // carried into the next day, away from zero for negative serials.
  double seconds = std::round(std::fabs(serial - day) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    day += serial < 0 ? -1 : 1;
  }
  CivilTime t;
  civilFromDays(static_cast<int64_t>(day) - kEpochOffset, t.year, t.month, t.day);
  const int s = static_cast<int>(seconds);
  t.hour = s / 3600;
  t.minute = s / 60 % 60;
  t.second = s % 60;
  return t;
}

double serialFromCivil(const CivilTime& t) {
  const double day = static_cast<double>(daysFromCivil(t.year, t.month, t.day) + kEpochOffset);
  const double time = timeSerial(t.hour, t.minute, t.second);
  // The time is subtracted from a negative day, mirroring civilFromSerial, which reads the
  // fraction's magnitude.
  return day < 0 ? day - time : day + time;
}

Text formatDate(double serial) {
  const LocaleProfile& p = LocaleProfile::current();
  const CivilTime t = civilFromSerial(serial);
  // Which parts appear depends on the value. Serial 0 prints "00:00:00", a whole non-zero serial
  // prints only the date, 0.5 prints only "12:00:00", and a value with both parts prints both,
  // separated by a space.
  const bool hasDate = std::trunc(serial) != 0;
  const bool hasTime = t.hour || t.minute || t.second;
  char buf[64];
  std::string out;
  if (hasDate || !hasTime) {
    if (!hasDate && !hasTime) {
      // Day 0 at midnight: the runtime shows the time alone.
    } else if (p.dayFirst) {
      std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year);
      out = buf;
    } else {
      std::snprintf(buf, sizeof buf, "%d/%d/%04d", t.month, t.day, t.year);
      out = buf;
    }
  }
  if (hasTime || !hasDate) {
    if (!out.empty()) out.push_back(' ');
    if (p.twelveHour) {
      // Hour 0 shows as 12 AM and hour 13 as 1 PM.
      const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
      std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
    } else {
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    }
    out += buf;
  }
  return Text(out.begin(), out.end());
}

std::optional<int32_t> parseRadixInteger(TextView s, size_t* consumed) {
  // Requires '&' and at least one more character. "&H" selects base 16, while "&O" or any other
  // next character selects base 8, so "&17" reads as octal 15.
  if (s.size() < 2 || s[0] != u'&') return std::nullopt;
  size_t i = 1;
  unsigned base = 8;
  if (s[i] == u'H' || s[i] == u'h') {
    base = 16, ++i;
  } else if (s[i] == u'O' || s[i] == u'o') {
    ++i;
  }
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    unsigned d;
    if (isDigit(c)) {
      d = c - u'0';
    } else if (base == 16 && c >= u'a' && c <= u'f') {
      d = c - u'a' + 10;
    } else if (base == 16 && c >= u'A' && c <= u'F') {
      d = c - u'A' + 10;
    } else {
      break;
    }
    // A digit too large for the base ends the number, so "&O78" stops before the 8.
    if (d >= base) break;
    value = value * base + d;
    ++digits;
    // Checked per digit, before the value can grow past 64 bits.
    if (value > 0xFFFFFFFFull) raise(err::kOverflow);
  }
  if (digits == 0) return std::nullopt;
  // consumed is written only on success, and its count includes the prefix.
  if (consumed) *consumed = i;
  // Values up to 16 bits are reinterpreted as a signed 16-bit Integer and wider ones as a signed
  // 32-bit Long: "&HFFFF" gives -1, "&H10000" gives 65536, and "&HFFFFFFFF" gives -1.
  if (value <= 0xFFFF) return static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(value)));
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

namespace {

// Digits, one decimal point and an exponent into an ASCII buffer for from_chars.
// Returns the number of characters used, 0 when no digit was read.
size_t scanNumber(TextView s, size_t i, char16_t decimal, char16_t thousands, bool skipBlanks,
                  std::string& out) {
  const size_t start = i;
  auto skip = [&] {
    while (skipBlanks && i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n')) ++i;
  };
  skip();
  // Only a minus reaches the buffer, since from_chars does not accept a leading plus.
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    if (s[i] == u'-') out.push_back('-');
    ++i;
    skip();
  }
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (isDigit(c)) {
      out.push_back(static_cast<char>(c));
      digits = true;
    } else if (c == decimal && !point) {
      out.push_back('.');
      point = true;
    } else if (thousands && c == thousands && !point && digits) {
      // Separators between digits are accepted and ignored, as the runtime does.
    } else if (skipBlanks && (c == u' ' || c == u'\t' || c == u'\n')) {
    } else {
      break;
    }
  }
  // Without a mantissa digit the caller gets 0, so a lone sign or point is no number.
  if (!digits) return 0;
  // Exponent: E or D, optional sign, digits.
  if (i < s.size() && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
    size_t j = i + 1;
    skip();
    std::string exp = "e";
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) exp.push_back(static_cast<char>(s[j++]));
    size_t expDigits = 0;
    while (j < s.size() &&
           (isDigit(s[j]) || (skipBlanks && (s[j] == u' ' || s[j] == u'\t' || s[j] == u'\n')))) {
      if (isDigit(s[j])) exp.push_back(static_cast<char>(s[j])), ++expDigits;
      ++j;
    }
    // An exponent letter without digits is left unread: "1E" consumes one character, which
    // parseNumber then rejects because the text is not fully used.
    if (expDigits) {
      out += exp;
      i = j;
    }
  }
  // The count includes leading blanks and the sign, so callers compare it against the text length.
  return i - start;
}

// True when the scanned number is 1 or more in magnitude. Asked only of numbers beyond the
// double range, to tell an overflow from an underflow.
bool atLeastOne(const std::string& ascii) {
  size_t i = ascii[0] == '-' ? 1 : 0;
  int64_t whole = 0;          // digits before the point, from the first non-zero one
  int64_t fractionZeros = 0;  // zeros after the point before the first non-zero digit
  bool point = false, nonZero = false;
  for (; i < ascii.size() && ascii[i] != 'e'; ++i) {
    if (ascii[i] == '.') {
      point = true;
    } else if (!nonZero && ascii[i] == '0') {
      if (point) ++fractionZeros;
    } else {
      nonZero = true;
      if (!point) ++whole;
    }
  }
  if (!nonZero) return false;
  int64_t exponent = 0;
  bool negative = false;
  if (i < ascii.size()) {
    ++i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) negative = ascii[i++] == '-';
    // Saturated far beyond any exponent a double has; no count of digits makes up for it.
    for (; i < ascii.size(); ++i)
      exponent = std::min<int64_t>(exponent * 10 + (ascii[i] - '0'), 1'000'000'000);
  }
  // order is the power of ten of the leading non-zero digit: "123.4" has order 2 and "0.005" has
  // order -3. With "0.005e2" the sum is -1, so the number counts as below one.
  const int64_t order = whole > 0 ? whole - 1 : -(fractionZeros + 1);
  return order + (negative ? -exponent : exponent) >= 0;
}

// std::from_chars, since strtod follows LC_NUMERIC, which Qt sets from the environment: under a
// German locale it would stop at the ".". A number too small for a double is zero with its
// sign, as strtod gives it; one too large is an overflow.
double toDoubleChecked(const std::string& ascii) {
  double v = 0;
  const std::errc failure = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v).ec;
  if (failure == std::errc::result_out_of_range) {
    if (atLeastOne(ascii)) raise(err::kOverflow);
    return ascii[0] == '-' ? -0.0 : 0.0;
  }
  // scanNumber hands over only what from_chars reads, so no other failure comes back, and a
  // value too large to hold came back as out of range above.
  return v;
}

}  // namespace

std::optional<double> parseNumber(TextView text) {
  const LocaleProfile& p = LocaleProfile::current();
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
  while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
  // Only spaces and tabs are trimmed, and the rest must be consumed entirely. In German, "1.234,5"
  // scans as 1234.5, but "12abc" is no number.
  const TextView s = text.substr(b, e - b);
  if (s.empty()) return std::nullopt;
  if (s[0] == u'&') {
    size_t used = 0;
    auto v = parseRadixInteger(s, &used);
    if (!v || used != s.size()) return std::nullopt;
    return static_cast<double>(*v);
  }
  std::string ascii;
  // Blanks inside the number are not skipped here, unlike in val.
  const size_t used = scanNumber(s, 0, p.decimal, p.thousands, false, ascii);
  if (used == 0 || used != s.size()) return std::nullopt;
  return toDoubleChecked(ascii);
}

std::optional<Decimal> parseDecimal(TextView text) {
  const LocaleProfile& p = LocaleProfile::current();
  const Text s = trim(text);
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (s[i] == u'+' || s[i] == u'-') negative = s[i++] == u'-';
  unsigned __int128 mantissa = 0;
  int scale = 0;
  bool point = false, digits = false;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (isDigit(c)) {
      digits = true;
      // Stops before a multiplication by ten can pass (2^96 - 1) / 10 times ten; the check after
      // the loop catches any remainder above 96 bits.
      if (mantissa > (~static_cast<unsigned __int128>(0) >> 32) / 10) raise(err::kOverflow);
      if (point) {
        if (scale == 28) continue;  // digits beyond the scale limit are dropped
        ++scale;
      }
      mantissa = mantissa * 10 + (c - u'0');
    } else if (c == p.decimal && !point) {
      point = true;
    } else if (c == p.thousands && !point && digits) {
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  if (mantissa >> 96) raise(err::kOverflow);
  Decimal d;
  // The sign is applied last, to the unsigned magnitude of at most 96 bits, so it fits in the
  // signed 128-bit field.
  d.mantissa = negative ? -static_cast<__int128>(mantissa) : static_cast<__int128>(mantissa);
  d.scale = static_cast<uint8_t>(scale);
  return d;
}

double val(TextView text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n')) ++i;
  // A radix prefix after the blanks reads as much as fits and ignores the rest, so "&H" with no
  // digit gives 0.
  if (i < text.size() && text[i] == u'&') {
    auto v = parseRadixInteger(text.substr(i));
    return v ? static_cast<double>(*v) : 0.0;
  }
  std::string ascii;
  // Blanks inside the number are skipped and no thousands separator is accepted: "1 2 3abc" gives
  // 123 and "abc" gives 0.
  if (scanNumber(text, i, u'.', 0, true, ascii) == 0) return 0.0;
  return toDoubleChecked(ascii);
}

namespace {

// Reads 1..maxDigits digits at i; -1 when there are none.
int readInt(TextView s, size_t& i, size_t maxDigits, size_t* count = nullptr) {
  // Stops after maxDigits even when more digits follow: "12345" with a limit of 4 reads 1234 and
  // leaves i on the 5.
  size_t n = 0;
  int v = 0;
  while (i < s.size() && isDigit(s[i]) && n < maxDigits) v = v * 10 + (s[i++] - u'0'), ++n;
  if (count) *count = n;
  return n ? v : -1;
}

std::optional<double> parseTimePart(TextView s, size_t& i, bool twelveHour) {
  const int h = readInt(s, i, 2);
  if (h < 0 || i >= s.size() || s[i] != u':') return std::nullopt;
  ++i;
  const int m = readInt(s, i, 2);
  if (m < 0 || m > 59) return std::nullopt;
  int sec = 0;
  if (i < s.size() && s[i] == u':') {
    ++i;
    sec = readInt(s, i, 2);
    if (sec < 0 || sec > 59) return std::nullopt;
  }
  int hour = h;
  if (twelveHour) {
    size_t j = i;
    while (j < s.size() && s[j] == u' ') ++j;
    // AM or PM is consumed only when it is everything after the spaces. Any other text stays for
    // the caller, which then finds unread characters.
    const Text rest = upper(s.substr(j));
    if (rest == u"AM" || rest == u"PM") {
      if (h < 1 || h > 12) return std::nullopt;
      // With AM or PM the hour must be 1..12: "12:30 AM" is hour 0, "12:30 PM" is hour 12, and
      // "1:00 PM" is hour 13.
      hour = h % 12 + (rest == u"PM" ? 12 : 0);
      i = s.size();
    }
  }
  if (hour > 23) return std::nullopt;
  return timeSerial(hour, m, sec);
}

int expandYear(int y, size_t digits) {
  // Years of two digits or fewer: 29 becomes 2029, 30 becomes 1930, and "5" becomes 2005.
  if (digits <= 2) return y < 30 ? 2000 + y : 1900 + y;
  return y;
}

std::optional<double> parseDatePart(TextView s, size_t& i, const LocaleProfile& p) {
  size_t n1 = 0;
  const size_t start = i;
  const int a = readInt(s, i, 4, &n1);
  if (a < 0 || i >= s.size()) return std::nullopt;
  // A four-digit first group followed by '-' is read in ISO order, whatever the profile.
  if (n1 == 4 && s[i] == u'-') {  // ISO yyyy-mm-dd
    ++i;
    size_t n2 = 0, n3 = 0;
    const int m = readInt(s, i, 2, &n2);
    if (m < 0 || i >= s.size() || s[i] != u'-') return std::nullopt;
    ++i;
    const int d = readInt(s, i, 2, &n3);
    if (d < 0) return std::nullopt;
    return dateSerial(a, m, d);
  }
  // The position is rewound only on this path.
  if (n1 > 2 || s[i] != p.dateSeparator) {
    i = start;
    return std::nullopt;
  }
  ++i;
  const int b = readInt(s, i, 2);
  if (b < 0 || i >= s.size() || s[i] != p.dateSeparator) return std::nullopt;
  ++i;
  size_t ny = 0;
  const int y = readInt(s, i, 4, &ny);
  // A three-digit year is refused; one, two or four digits are accepted.
  if (y < 0 || ny == 3) return std::nullopt;
  // German "24.12.26" gives day 24, month 12, year 2026, and English "12/24/26" gives the same
  // date.
  const int day = p.dayFirst ? a : b;
  const int month = p.dayFirst ? b : a;
  return dateSerial(expandYear(y, ny), month, day);
}

}  // namespace

std::optional<double> parseDate(TextView text) {
  const LocaleProfile& p = LocaleProfile::current();
  const Text s = trim(text);
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  // A time alone: digits then ':' before any date separator.
  size_t probe = 0;
  while (probe < s.size() && isDigit(s[probe])) ++probe;
  // Digits followed directly by ':' mean a time alone, such as "10:30".
  if (probe < s.size() && s[probe] == u':') {
    auto t = parseTimePart(s, i, p.twelveHour);
    if (!t || i != s.size()) return std::nullopt;
    return *t;
  }
  auto d = parseDatePart(s, i, p);
  if (!d) return std::nullopt;
  if (i == s.size()) return *d;
  if (s[i] != u' ') return std::nullopt;
  while (i < s.size() && s[i] == u' ') ++i;
  auto t = parseTimePart(s, i, p.twelveHour);
  if (!t || i != s.size()) return std::nullopt;
  // The time fraction moves away from zero for negative dates, matching serialFromCivil.
  return *d < 0 ? *d - *t : *d + *t;
}

}  // namespace vix
