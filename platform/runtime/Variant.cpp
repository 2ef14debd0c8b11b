#include "platform/runtime/Variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

namespace vix {

namespace {

// Index of each alternative in Variant's storage, in declaration order.
enum Slot : size_t {
  sEmpty,
  sNull,
  sInteger,
  sLong,
  sSingle,
  sDouble,
  sCurrency,
  sDate,
  sString,
  sObject,
  sError,
  sBoolean,
  sDecimal,
  sByte,
  sArray
};

constexpr VarType kSlotType[] = {vtEmpty,  vtNull,     vtInteger, vtLong,   vtSingle,
                                 vtDouble, vtCurrency, vtDate,    vtString, vtObject,
                                 vtError,  vtBoolean,  vtDecimal, vtByte,   vtVariant};

// Date serials the runtime accepts: 1 January 100 to 31 December 9999.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.99999999;

// The value each item of a typed array starts with: zero of the type, an empty text, Nothing for
// objects, and Empty for Variant items and any other type.
Variant defaultOf(VarType t) {
  switch (t) {
    case vtInteger:
      return Variant(int16_t(0));
    case vtLong:
      return Variant(int32_t(0));
    case vtSingle:
      return Variant(0.0f);
    case vtDouble:
      return Variant(0.0);
    case vtCurrency:
      return Variant(Currency{});
    case vtDate:
      return Variant::date(0);
    case vtString:
      return Variant(Text());
    case vtObject:
      return Variant::nothing();
    case vtError:
      return Variant(ErrorValue{});
    case vtBoolean:
      return Variant(false);
    case vtDecimal:
      return Variant(Decimal{});
    case vtByte:
      return Variant(uint8_t(0));
    default:
      return Variant();
  }
}

// Written as a negated test, so that NaN fails it and raises overflow too.
double checkedRange(double v, double lo, double hi) {
  if (!(v >= lo && v <= hi)) raise(err::kOverflow);
  return v;
}

}  // namespace

// ---- Currency and Decimal ----

Currency Currency::fromDouble(double value) {
  // Raw units are ten-thousandths, rounded half to even: 2.5 becomes 25000.
  const double scaled = roundHalfEven(value * 10000.0);
  // The upper limit 2^63 is exclusive because it does not fit in int64; NaN fails both tests and
  // raises overflow.
  if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) raise(err::kOverflow);
  return Currency{static_cast<int64_t>(scaled)};
}

double Decimal::toDouble() const {
  return static_cast<double>(mantissa) / std::pow(10.0, scale);
}

Decimal Decimal::fromDouble(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 7.9228162514264338e28) raise(err::kOverflow);
  // Fifteen significant digits, as the runtime converts a double to a decimal.
  Decimal d;
  if (value == 0) return d;
  // The scale puts the fifteenth significant digit in the units place: 123.456 has exponent 2, so
  // scale 12 and m 123456000000000, which the loop below cuts to 123456 at scale 3.
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // Clamped to 0..28: from 1e15 on only the whole part is kept, and below 1e-14 fewer than fifteen
  // digits remain.
  int scale = std::clamp(14 - exponent, 0, 28);
  const double m = roundHalfEven(value * std::pow(10.0, scale));
  d.mantissa = static_cast<__int128>(m);
  d.scale = static_cast<uint8_t>(scale);
  while (d.scale > 0 && d.mantissa % 10 == 0) {
    d.mantissa /= 10;
    --d.scale;
  }
  return d;
}

// ---- VarArray ----

VarArray::VarArray(VarType elementType, std::vector<Bound> bounds) : elementType_(elementType) {
  redim(std::move(bounds));
}

VarArray VarArray::vector(int32_t lower, int32_t upper, VarType elementType) {
  return VarArray(elementType, {Bound{lower, upper}});
}

VarArray VarArray::of(std::initializer_list<Variant> items) {
  // A zero-based vector of Variants; an empty list gives bounds 0 to -1.
  VarArray a(vtVariant, {Bound{0, static_cast<int32_t>(items.size()) - 1}});
  size_t i = 0;
  for (const auto& v : items) a.items_[i++] = v;
  return a;
}

int32_t VarArray::lbound(int dimension) const {
  if (dimension < 1 || dimension > dimensions()) raise(err::kSubscript);
  return bounds_[dimension - 1].lower;
}

int32_t VarArray::ubound(int dimension) const {
  if (dimension < 1 || dimension > dimensions()) raise(err::kSubscript);
  return bounds_[dimension - 1].upper;
}

// The first dimension varies fastest: each index adds its distance from its lower bound times the
// product of the counts of the dimensions before it. With bounds 1..3 and 0..1 (counts 3 and 2),
// indexes (2, 1) give 1 + 1*3 = 4.
size_t VarArray::offset(std::span<const int32_t> indexes) const {
  if (indexes.size() != bounds_.size()) raise(err::kSubscript);
  size_t off = 0, stride = 1;
  for (size_t d = 0; d < bounds_.size(); ++d) {
    const Bound& b = bounds_[d];
    if (indexes[d] < b.lower || indexes[d] > b.upper) raise(err::kSubscript);
    off += static_cast<size_t>(int64_t(indexes[d]) - b.lower) * stride;
    stride *= static_cast<size_t>(b.count());
  }
  return off;
}

Variant& VarArray::at(int32_t index) {
  return items_[offset(std::span<const int32_t>(&index, 1))];
}
const Variant& VarArray::at(int32_t index) const {
  return items_[offset(std::span<const int32_t>(&index, 1))];
}
Variant& VarArray::at(std::span<const int32_t> indexes) {
  return items_[offset(indexes)];
}
const Variant& VarArray::at(std::span<const int32_t> indexes) const {
  return items_[offset(indexes)];
}

void VarArray::set(int32_t index, const Variant& value) {
  Variant& slot = at(index);
  // A typed array converts the value first, so a failed conversion raises before the slot is
  // written.
  slot = elementType_ == vtVariant ? value : value.convertTo(elementType_);
}

void VarArray::redim(std::vector<Bound> bounds) {
  size_t total = bounds.empty() ? 0 : 1;
  for (const Bound& b : bounds) {
    if (b.upper < b.lower - 1) raise(err::kSubscript);
    const auto n = static_cast<size_t>(b.count());
    // The total is capped at 2^31 items; dividing before multiplying keeps the test itself from
    // overflowing, and an empty dimension skips it.
    if (n && total > (size_t(1) << 31) / n) raise(err::kOutOfMemory);
    total *= n;
  }
  bounds_ = std::move(bounds);
  items_.assign(total, defaultOf(elementType_));
}

// Only the last dimension changes. It has the largest stride, so resizing the flat vector keeps
// every surviving item at its offset. An array without bounds becomes a vector from 0 to upper.
void VarArray::redimPreserve(int32_t upper) {
  if (bounds_.empty()) {
    redim({Bound{0, upper}});
    return;
  }
  Bound& last = bounds_.back();
  if (upper < last.lower - 1) raise(err::kSubscript);
  size_t inner = 1;
  for (size_t d = 0; d + 1 < bounds_.size(); ++d) inner *= static_cast<size_t>(bounds_[d].count());
  last.upper = upper;
  // New items take the default; shrinking drops the tail.
  items_.resize(inner * static_cast<size_t>(last.count()), defaultOf(elementType_));
}

size_t VarArray::size() const {
  return items_.size();
}

bool VarArray::operator==(const VarArray& o) const {
  return elementType_ == o.elementType_ && bounds_ == o.bounds_ && items_ == o.items_;
}

// ---- Variant ----

Variant::Variant(VarArray v) : v_(std::make_shared<VarArray>(std::move(v))) {}

Variant Variant::null() {
  Variant v;
  v.v_ = NullTag{};
  return v;
}

VarType Variant::scalarType() const {
  if (v_.index() == sArray) return std::get<ArrayRef>(v_)->elementType();
  return kSlotType[v_.index()];
}

uint16_t Variant::varType() const {
  // An array reports vtArray plus its element type, so an array of Variants gives vtArray +
  // vtVariant.
  if (v_.index() == sArray) return static_cast<uint16_t>(vtArray + std::get<ArrayRef>(v_)->elementType());
  return kSlotType[v_.index()];
}

bool Variant::isArray() const {
  return v_.index() == sArray;
}

bool Variant::isMissing() const {
  return v_.index() == sError && std::get<ErrorValue>(v_).code == kMissingArgument;
}

bool Variant::isNumber() const {
  switch (v_.index()) {
    case sInteger:
    case sLong:
    case sSingle:
    case sDouble:
    case sCurrency:
    case sDate:
    case sBoolean:
    case sDecimal:
    case sByte:
      return true;
    default:
      return false;
  }
}

bool Variant::isNumeric() const {
  // Dates are numbers to isNumber but not numeric here. Empty counts as numeric, and so does text
  // that parseNumber accepts; a parse that raises counts as not numeric.
  if (isNumber() && v_.index() != sDate) return true;
  if (isEmpty()) return true;
  if (isText()) {
    try {
      return parseNumber(text()).has_value();
    } catch (const VixError&) {
      return false;
    }
  }
  return false;
}

const Text& Variant::text() const {
  if (!isText()) raise(err::kTypeMismatch);
  return std::get<Text>(v_);
}

const ObjectRef& Variant::object() const {
  if (!isObject()) raise(err::kTypeMismatch);
  return std::get<ObjectRef>(v_);
}

int32_t Variant::errorCode() const {
  if (v_.index() != sError) raise(err::kTypeMismatch);
  return std::get<ErrorValue>(v_).code;
}

const VarArray& Variant::array() const {
  if (!isArray()) raise(err::kTypeMismatch);
  return *std::get<ArrayRef>(v_);
}

VarArray& Variant::array() {
  if (!isArray()) raise(err::kTypeMismatch);
  ArrayRef& a = std::get<ArrayRef>(v_);
  // Copy on write: while another Variant shares this array, it is cloned first, so the change does
  // not show through the other copies.
  if (a.use_count() > 1) a = std::make_shared<VarArray>(*a);
  return *a;
}

// Empty gives an empty text and Null raises invalid-null; objects and arrays raise type mismatch.
Text Variant::toText() const {
  switch (v_.index()) {
    case sEmpty:
      return Text();
    case sNull:
      raise(err::kInvalidNull);
    case sInteger:
      return formatInteger(std::get<int16_t>(v_));
    case sLong:
      return formatInteger(std::get<int32_t>(v_));
    case sSingle:
      return formatSingle(std::get<float>(v_));
    case sDouble:
      return formatDouble(std::get<double>(v_));
    case sCurrency:
      return formatCurrency(std::get<Currency>(v_));
    case sDate:
      return formatDate(std::get<DateValue>(v_).serial);
    case sString:
      return std::get<Text>(v_);
    case sError:
      return u"Error " + formatInteger(std::get<ErrorValue>(v_).code);
    case sBoolean:
      return std::get<bool>(v_) ? u"True" : u"False";
    case sDecimal:
      return formatDecimal(std::get<Decimal>(v_));
    case sByte:
      return formatInteger(std::get<uint8_t>(v_));
    default:
      raise(err::kTypeMismatch);
  }
}

namespace {
// English and German words, compared after trimming blanks and upper-casing.
std::optional<bool> boolWord(const Text& s) {
  const Text u = upper(trim(s));
  if (u == u"TRUE" || u == u"WAHR") return true;
  if (u == u"FALSE" || u == u"FALSCH") return false;
  return std::nullopt;
}
}  // namespace

// True counts as -1. Text is tried as a number, then as a True/False word, then as a date, so
// "True" gives -1 and a date text gives its serial; any other text raises type mismatch.
double Variant::toDouble() const {
  switch (v_.index()) {
    case sEmpty:
      return 0;
    case sNull:
      raise(err::kInvalidNull);
    case sInteger:
      return std::get<int16_t>(v_);
    case sLong:
      return std::get<int32_t>(v_);
    case sSingle:
      return std::get<float>(v_);
    case sDouble:
      return std::get<double>(v_);
    case sCurrency:
      return std::get<Currency>(v_).toDouble();
    case sDate:
      return std::get<DateValue>(v_).serial;
    case sString: {
      const Text& s = std::get<Text>(v_);
      if (auto n = parseNumber(s)) return *n;
      if (auto b = boolWord(s)) return *b ? -1 : 0;
      if (auto d = parseDate(s)) return *d;
      raise(err::kTypeMismatch);
    }
    case sBoolean:
      return std::get<bool>(v_) ? -1 : 0;
    case sDecimal:
      return std::get<Decimal>(v_).toDouble();
    case sByte:
      return std::get<uint8_t>(v_);
    default:
      raise(err::kTypeMismatch);
  }
}

int16_t Variant::toInteger() const {
  if (v_.index() == sInteger) return std::get<int16_t>(v_);
  // Half to even: 2.5 gives 2 and 3.5 gives 4; results outside -32768..32767 raise overflow.
  return static_cast<int16_t>(checkedRange(roundHalfEven(toDouble()), -32768, 32767));
}

int32_t Variant::toLong() const {
  if (v_.index() == sLong) return std::get<int32_t>(v_);
  if (v_.index() == sCurrency) {
    // Exact for values a double cannot hold to the last unit.
    const int64_t raw = std::get<Currency>(v_).raw;
    // Division truncates toward zero, so rest has the sign of raw. Raw 25000 (2.5) gives 2, 35000
    // gives 4, and -35000 gives whole -3 and rest -5000, so -4.
    int64_t whole = raw / 10000, rest = raw % 10000;
    if (rest > 5000 || (rest == 5000 && (whole & 1))) ++whole;
    if (rest < -5000 || (rest == -5000 && (whole & 1))) --whole;
    if (whole < INT32_MIN || whole > INT32_MAX) raise(err::kOverflow);
    return static_cast<int32_t>(whole);
  }
  return static_cast<int32_t>(checkedRange(roundHalfEven(toDouble()), -2147483648.0, 2147483647.0));
}

float Variant::toSingle() const {
  if (v_.index() == sSingle) return std::get<float>(v_);
  const double d = toDouble();
  // Only finite values beyond the float range raise; infinities and NaN convert as they are.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) raise(err::kOverflow);
  return static_cast<float>(d);
}

Currency Variant::toCurrency() const {
  if (v_.index() == sCurrency) return std::get<Currency>(v_);
  if (v_.index() == sString) {
    // Through Decimal so that "0,0001" is exact.
    if (auto d = parseDecimal(std::get<Text>(v_))) return Variant(*d).toCurrency();
  }
  if (v_.index() == sDecimal) {
    const Decimal& d = std::get<Decimal>(v_);
    // Brought to four places: scales below 4 multiply up, and scales above 5 divide down to 5,
    // dropping the further digits; the fifth digit then rounds half to even. Mantissa 123455 at
    // scale 5 gives q 12345 and r 5, and odd q rounds to 12346, which is 1.2346.
    __int128 m = d.mantissa;
    int scale = d.scale;
    while (scale < 4) m *= 10, ++scale;
    while (scale > 5) m /= 10, --scale;
    if (scale == 5) {
      __int128 q = m / 10, r = m % 10;
      if (r > 5 || (r == 5 && (q & 1))) ++q;
      if (r < -5 || (r == -5 && (q & 1))) --q;
      m = q;
    }
    if (m < std::numeric_limits<int64_t>::min() || m > std::numeric_limits<int64_t>::max())
      raise(err::kOverflow);
    return Currency{static_cast<int64_t>(m)};
  }
  return Currency::fromDouble(toDouble());
}

DateValue Variant::toDate() const {
  switch (v_.index()) {
    case sDate:
      return std::get<DateValue>(v_);
    case sString: {
      const Text& s = std::get<Text>(v_);
      if (auto d = parseDate(s)) return DateValue{*d};
      if (auto n = parseNumber(s)) return DateValue{checkedRange(*n, kMinDate, kMaxDate)};
      raise(err::kTypeMismatch);
    }
    default:
      return DateValue{checkedRange(toDouble(), kMinDate, kMaxDate)};
  }
}

// Text tries the True/False words before numbers. Any other type is true when its double is
// nonzero, so Empty gives false and Null raises.
bool Variant::toBool() const {
  switch (v_.index()) {
    case sBoolean:
      return std::get<bool>(v_);
    case sString: {
      const Text& s = std::get<Text>(v_);
      if (auto b = boolWord(s)) return *b;
      if (auto n = parseNumber(s)) return *n != 0;
      raise(err::kTypeMismatch);
    }
    default:
      return toDouble() != 0;
  }
}

uint8_t Variant::toByte() const {
  if (v_.index() == sByte) return std::get<uint8_t>(v_);
  // Rounded half to even first, so 255.4 passes and 255.5 becomes 256 and raises overflow.
  return static_cast<uint8_t>(checkedRange(roundHalfEven(toDouble()), 0, 255));
}

Decimal Variant::toDecimal() const {
  switch (v_.index()) {
    case sDecimal:
      return std::get<Decimal>(v_);
    case sInteger:
      return Decimal{std::get<int16_t>(v_), 0};
    case sLong:
      return Decimal{std::get<int32_t>(v_), 0};
    case sByte:
      return Decimal{std::get<uint8_t>(v_), 0};
    case sBoolean:
      return Decimal{std::get<bool>(v_) ? -1 : 0, 0};
    case sCurrency: {
      // Exact at scale 4, with trailing zeros dropped: raw 12500 becomes mantissa 125 at scale 2,
      // which is 1.25.
      Decimal d{std::get<Currency>(v_).raw, 4};
      while (d.scale > 0 && d.mantissa % 10 == 0) d.mantissa /= 10, --d.scale;
      return d;
    }
    case sString:
      if (auto d = parseDecimal(std::get<Text>(v_))) return *d;
      return Decimal::fromDouble(toDouble());
    default:
      return Decimal::fromDouble(toDouble());
  }
}

// vtObject keeps only objects, and vtError keeps an error value or makes one from toLong. Types
// without a case here, such as vtVariant, return the value unchanged.
Variant Variant::convertTo(VarType type) const {
  switch (type) {
    case vtEmpty:
      return Variant();
    case vtNull:
      return Variant::null();
    case vtInteger:
      return Variant(toInteger());
    case vtLong:
      return Variant(toLong());
    case vtSingle:
      return Variant(toSingle());
    case vtDouble:
      return Variant(toDouble());
    case vtCurrency:
      return Variant(toCurrency());
    case vtDate:
      return Variant(toDate());
    case vtString:
      return Variant(toText());
    case vtBoolean:
      return Variant(toBool());
    case vtByte:
      return Variant(toByte());
    case vtDecimal:
      return Variant(toDecimal());
    case vtObject:
      if (!isObject()) raise(err::kTypeMismatch);
      return *this;
    case vtError:
      if (v_.index() == sError) return *this;
      return Variant(ErrorValue{toLong()});
    default:
      return *this;
  }
}

bool Variant::operator==(const Variant& o) const {
  // Strict: values of different alternatives never match, so Integer 1 is not Long 1. Two double
  // NaNs count as equal, so an array holding a NaN equals its own copy.
  if (v_.index() != o.v_.index()) return false;
  if (v_.index() == sArray) return *std::get<ArrayRef>(v_) == *std::get<ArrayRef>(o.v_);
  if (v_.index() == sDouble) {
    return std::get<double>(v_) == std::get<double>(o.v_) ||
           (std::isnan(std::get<double>(v_)) && std::isnan(std::get<double>(o.v_)));
  }
  return v_ == o.v_;
}

std::optional<int> compareVariants(const Variant& a, const Variant& b, bool ignoreCase) {
  // Null on either side gives no order; objects and arrays raise type mismatch.
  if (a.isNull() || b.isNull()) return std::nullopt;
  if (a.isObject() || b.isObject() || a.isArray() || b.isArray()) raise(err::kTypeMismatch);
  auto cmpText = [&](const Text& x, const Text& y) {
    const int c = ignoreCase ? upper(x).compare(upper(y)) : x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  };
  auto cmpNum = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
  const bool aText = a.isText(), bText = b.isText();
  if (aText && bText) return cmpText(a.text(), b.text());
  if (a.isEmpty() && b.isEmpty()) return 0;
  if (aText && b.isEmpty()) return cmpText(a.text(), Text());
  if (bText && a.isEmpty()) return cmpText(Text(), b.text());
  if (aText) return 1;  // a number is below any text
  if (bText) return -1;
  // Two Currency values compare by their raw units, which stays exact beyond a double's precision.
  if (a.scalarType() == vtCurrency && b.scalarType() == vtCurrency) {
    const auto x = a.toCurrency().raw, y = b.toCurrency().raw;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return cmpNum(a.toDouble(), b.toDouble());
}

bool variantEquals(const Variant& a, const Variant& b, bool ignoreCase) {
  const auto c = compareVariants(a, b, ignoreCase);
  return c && *c == 0;
}

// Arrays list their items recursively. A scalar shows its varType number in parentheses and then
// its text, quoted for text values, or "?" when toText raises.
std::string debugString(const Variant& v) {
  if (v.isArray()) {
    const VarArray& a = v.array();
    std::string s = "Array(" + std::to_string(v.varType()) + ")[";
    for (size_t i = 0; i < a.size(); ++i) {
      if (i) s += ", ";
      s += debugString(a.items()[i]);
    }
    return s + "]";
  }
  if (v.isNull()) return "Null";
  if (v.isEmpty()) return "Empty";
  if (v.isObject()) return v.isNothing() ? "Nothing" : "Object(" + toUtf8(v.object()->className()) + ")";
  std::string s;
  try {
    s = toUtf8(v.toText());
  } catch (const VixError&) {
    s = "?";
  }
  std::string out = "(";
  out += std::to_string(v.varType());
  out += ')';
  if (v.isText()) out += '"';
  out += s;
  if (v.isText()) out += '"';
  return out;
}

std::ostream& operator<<(std::ostream& os, const Variant& v) {
  return os << debugString(v);
}

}  // namespace vix
