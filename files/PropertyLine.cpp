/*
 * Converts values to the value text of a property line and back. hPropertyValueText picks a form
 * by variant type: numbers with a point, currency ending in "$", dates as "y-m-d h:m:s", strings
 * in quotes after MODULATE, and objects as their class identifier followed by quoted content.
 * hPropertyValue reads a value text by testing its characters in a fixed order: keywords, then
 * unquoted text by "$", two hyphens, a point or none, then fully quoted text, and anything else as
 * an object.
 */
#include "files/PropertyLine.h"

#include <algorithm>
#include <cmath>

#include "corelib/ClassFactory.h"
#include "corelib/Storable.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringCode.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

namespace vix {

namespace {

// Any comma that the formatter produced becomes a point, so the stored text is the same in every
// locale: "3,5" is stored as "3.5".
Text withPoint(Text pNumber) {
  std::replace(pNumber.begin(), pNumber.end(), u',', u'.');
  return pNumber;
}

// A number stored with a point, in the form the locale profile reads.
Text inLocale(Text pNumber) {
  // parseNumber and toCurrency read the locale's decimal character, so under a comma locale "3.5"
  // turns into "3,5" before it is read.
  std::replace(pNumber.begin(), pNumber.end(), u'.', LocaleProfile::current().decimal);
  return pNumber;
}

// Only the text between the quotes is modulated; the closing `";` is appended, so this result
// already carries the terminator that the other cases add themselves.
Text quoted(const Text& pText) {
  Text out(1, u'"');
  out += STRING().CODE().MODULATE(pText);
  out += u"\";";
  return out;
}

// Digits only, at most 9 of them (a date or time field); -1 otherwise.
int field(TextView pText) {
  // The limit of nine digits keeps the value within int: the largest such field, 999999999, fits,
  // so value * 10 never overflows.
  if (pText.empty() || pText.size() > 9) return -1;
  int value = 0;
  for (char16_t c : pText) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// The first two parts end at the separator and the third at the end of the text: "2026-1-5" gives
// 2026, 1, 5. "2026-1" fails at the second find, and in "1-2-3-4" the third part "3-4" is not a
// field.
bool splitThree(TextView pText, char16_t pSeparator, int (&pcParts)[3]) {
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? pText.find(pSeparator) : pText.size();
    if (end == TextView::npos) return false;
    pcParts[i] = field(pText.substr(0, end));
    if (pcParts[i] < 0) return false;
    pText.remove_prefix(i < 2 ? end + 1 : end);
  }
  return true;
}

// Year, month, day, hour, minute and second as the writer puts them: "2026-1-5 9:3:7".
Variant dateValue(const Text& pValue) {
  // The date is everything before the first blank. Without a blank the time is taken as midnight,
  // "0:0:0".
  const size_t blank = pValue.find(u' ');
  const TextView datePart = TextView(pValue).substr(0, blank);
  const Text timePart = blank == Text::npos ? Text(u"0:0:0") : trim(TextView(pValue).substr(blank + 1));
  int d[3], t[3];
  if (!splitThree(datePart, u'-', d) || !splitThree(timePart, u':', t)) raise(err::kTypeMismatch);
  // dateSerial must accept the year, month and day; hours run 0..23 and minutes and seconds 0..59.
  // Anything else raises a type mismatch.
  if (!dateSerial(d[0], d[1], d[2]) || t[0] > 23 || t[1] > 59 || t[2] > 59) raise(err::kTypeMismatch);
  return Variant::date(serialFromCivil(CivilTime{d[0], d[1], d[2], t[0], t[1], t[2]}));
}

// Text that begins with "&" goes straight to the variant's own Long conversion.
Variant wholeNumber(const Text& pValue) {
  if (!pValue.empty() && pValue[0] == u'&') return Variant(Variant(pValue).toLong());
  const std::optional<double> number = parseNumber(pValue);
  if (!number) raise(err::kTypeMismatch);
  const bool exponent = pValue.find_first_of(u"eE") != Text::npos;
  // "3E5" or "3000000000" (above INT32_MAX) becomes a Double instead of failing the Long
  // conversion.
  if (exponent || *number < INT32_MIN || *number > INT32_MAX) return Variant(*number);
  return Variant(Variant(pValue).toLong());
}

// `Cls: "abc"` gives the identifier "Cls" and the content abc. The content is trimmed, its outer
// two characters (the quotes) are cut off, and it is demodulated; content shorter than two
// characters is read as empty.
Variant objectValue(const Text& pValue) {
  const size_t colon = pValue.find(u':');
  const Text classIdentifier = pValue.substr(0, colon);
  Text content = colon == Text::npos ? Text() : trim(TextView(pValue).substr(colon + 1));
  content = content.size() >= 2 ? content.substr(1, content.size() - 2) : Text();
  content = STRING().CODE().DEMODULATE(content);
  const ObjectRef object = ClassFactory::instance().create(classIdentifier);
  try {
    hSetObjectContent(object, content);
  } catch (const VixError&) {
    // An object that takes its content through neither protocol stays as it was made.
  }
  return Variant(object);
}

}  // namespace

// Each case writes the form that hPropertyValue reads back: 2.5 as currency gives "2.5$;", and a
// date gives unpadded fields such as "2026-1-5 9:3:7;".
Text hPropertyValueText(const Variant& pValue) {
  switch (pValue.varType()) {
    case vtInteger:
    case vtLong:
    case vtByte:
      return formatInteger(pValue.toLong()) + u";";
    case vtSingle:
      return withPoint(formatSingle(pValue.toSingle())) + u";";
    case vtDouble:
      return withPoint(formatDouble(pValue.toDouble())) + u";";
    case vtDecimal:
      return withPoint(formatDecimal(pValue.toDecimal())) + u";";
    case vtCurrency:
      return withPoint(formatCurrency(pValue.toCurrency())) + u"$;";
    case vtDate: {
      const CivilTime t = civilFromSerial(pValue.toDate().serial);
      return formatInteger(t.year) + u"-" + formatInteger(t.month) + u"-" + formatInteger(t.day) + u" " +
             formatInteger(t.hour) + u":" + formatInteger(t.minute) + u":" + formatInteger(t.second) + u";";
    }
    case vtBoolean:
      return pValue.toBool() ? u"True;" : u"False;";
    case vtString:
      return quoted(pValue.text());
    case vtObject: {
      // Nothing is tested before object() is used, so hObjectContent only ever sees a real object.
      if (pValue.isNothing()) return u"Nothing;";
      Text classIdentifier, content;
      hObjectContent(pValue.object(), classIdentifier, content);
      return classIdentifier + u": " + quoted(content);
    }
    default:
      return Text();
  }
}

// Only the final ";" is removed, and the name ends at the first "=", so `A = "x=y";` gives the
// name A and the value "x=y" with its quotes.
bool hSplitProperty(TextView pLine, Text& pcName, Text& pcValue) {
  Text line = trim(pLine);
  if (line.empty() || line.back() != u';') return false;
  line.pop_back();
  const size_t equals = line.find(u'=');
  if (equals == Text::npos) return false;
  pcName = trim(TextView(line).substr(0, equals));
  pcValue = trim(TextView(line).substr(equals + 1));
  return true;
}

// The last seven characters are compared in upper case, so "Arr.LBound" and "ARR.LBOUND" both
// match.
bool hIsArrayStart(TextView pName) {
  constexpr TextView kSuffix = u".LBOUND";
  return pName.size() >= kSuffix.size() && upper(pName.substr(pName.size() - kSuffix.size())) == kSuffix;
}

// Keywords are matched in any case and come first, so "true" is read as a Boolean and never as a
// number.
Variant hPropertyValue(const Text& pValue) {
  const Text key = upper(pValue);
  if (key == u"TRUE") return Variant(true);
  if (key == u"FALSE") return Variant(false);
  if (key == u"NOTHING") return Variant::nothing();
  if (pValue.find(u'"') == Text::npos) {
    // The "$" is tested before the point, because currency text such as "2.5$" also holds a point.
    // The last character, the "$", is dropped before conversion.
    if (pValue.find(u'$') != Text::npos) {
      return Variant(
          Variant(inLocale(pValue.substr(0, pValue.empty() ? 0 : pValue.size() - 1))).toCurrency());
    }
    // Dates are tested before the point because their text holds none.
    if (std::count(pValue.begin(), pValue.end(), u'-') == 2) return dateValue(pValue);
    if (pValue.find(u'.') != Text::npos) {
      const std::optional<double> number = parseNumber(inLocale(pValue));
      if (!number) raise(err::kTypeMismatch);
      return Variant(*number);
    }
    return wholeNumber(pValue);
  }
  // Quoted text that is not closed at both ends, such as object text with its quoted content after
  // a colon, falls through to objectValue.
  if (pValue.size() >= 2 && pValue.front() == u'"' && pValue.back() == u'"') {
    return Variant(STRING().CODE().DEMODULATE(pValue.substr(1, pValue.size() - 2)));
  }
  return objectValue(pValue);
}

}  // namespace vix
