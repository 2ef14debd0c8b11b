// The runtime's variant value: every subtype of the original runtime, arrays with any bounds
// and value semantics, objects by reference, and the runtime's conversions and comparisons.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <variant>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

// OLE Automation type codes; vtArray is added to the element type of an array.
enum VarType : uint16_t {
  vtEmpty = 0,
  vtNull = 1,
  vtInteger = 2,  // 16 bit
  vtLong = 3,     // 32 bit
  vtSingle = 4,
  vtDouble = 5,
  vtCurrency = 6,
  vtDate = 7,
  vtString = 8,
  vtObject = 9,
  vtError = 10,
  vtBoolean = 11,
  vtVariant = 12,
  vtDataObject = 13,
  vtDecimal = 14,
  vtByte = 17,
  vtArray = 8192,
};

// Base of every object a variant can hold. Objects are shared, never copied by a variant copy.
class Object {
 public:
  virtual ~Object() = default;
  // The class name as the suite writes it, for example "cls_Property".
  virtual Text className() const = 0;
};
using ObjectRef = std::shared_ptr<Object>;

// 64-bit integer scaled by 10^4.
struct Currency {
  int64_t raw = 0;
  static Currency fromDouble(double value);  // half to even at the fourth decimal; error 6
  double toDouble() const { return static_cast<double>(raw) / 10000.0; }
  auto operator<=>(const Currency&) const = default;
};

// 96-bit integer scaled by 10^-scale (0..28), as the runtime's Decimal.
struct Decimal {
  __int128 mantissa = 0;
  uint8_t scale = 0;
  static Decimal fromDouble(double value);
  double toDouble() const;
  bool operator==(const Decimal& o) const { return mantissa == o.mantissa && scale == o.scale; }
};

// A date: the day number as a double, 30 December 1899 = 0, the time as the fraction.
struct DateValue {
  double serial = 0;
  bool operator==(const DateValue&) const = default;
};

// An error value (subtype 10); the missing-argument marker is one of them.
struct ErrorValue {
  int32_t code = 0;
  bool operator==(const ErrorValue&) const = default;
};
inline constexpr int32_t kMissingArgument = static_cast<int32_t>(0x80020004);

struct Bound {
  int32_t lower = 0;
  int32_t upper = -1;
  int64_t count() const { return upper < lower ? 0 : int64_t(upper) - lower + 1; }
  bool operator==(const Bound&) const = default;
};

class Variant;

// An array of variants with an element type and bounds per dimension. An array without
// dimensions is one that was never dimensioned (its bounds raise error 9).
class VarArray {
 public:
  VarArray() = default;
  VarArray(VarType elementType, std::vector<Bound> bounds);
  // One dimension lower..upper (upper = lower - 1 gives an empty array).
  static VarArray vector(int32_t lower, int32_t upper, VarType elementType = vtVariant);
  static VarArray of(std::initializer_list<Variant> items);  // bounds 0..n-1, variants

  VarType elementType() const { return elementType_; }
  int dimensions() const { return static_cast<int>(bounds_.size()); }
  bool dimensioned() const { return !bounds_.empty(); }
  const std::vector<Bound>& bounds() const { return bounds_; }
  int32_t lbound(int dimension = 1) const;  // error 9 for a dimension it lacks
  int32_t ubound(int dimension = 1) const;
  size_t size() const;

  // Element access by index (first dimension) or one index per dimension; error 9 outside.
  Variant& at(int32_t index);
  const Variant& at(int32_t index) const;
  Variant& at(std::span<const int32_t> indexes);
  const Variant& at(std::span<const int32_t> indexes) const;
  // Stores a value converted to the element type (the runtime's assignment to a typed array).
  void set(int32_t index, const Variant& value);

  // Redimension: a fresh array of default elements, or with preserve the last
  // dimension's upper bound changed keeping the elements.
  void redim(std::vector<Bound> bounds);
  void redimPreserve(int32_t upper);

  // Elements in storage order (first index fastest, as the runtime stores them).
  std::vector<Variant>& items() { return items_; }
  const std::vector<Variant>& items() const { return items_; }

  bool operator==(const VarArray& o) const;

 private:
  size_t offset(std::span<const int32_t> indexes) const;

  VarType elementType_ = vtVariant;
  std::vector<Bound> bounds_;
  std::vector<Variant> items_;
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(int16_t v) : v_(v) {}
  Variant(int32_t v) : v_(v) {}
  Variant(float v) : v_(v) {}
  Variant(double v) : v_(v) {}
  Variant(Currency v) : v_(v) {}
  Variant(DateValue v) : v_(v) {}
  Variant(Text v) : v_(std::move(v)) {}
  Variant(const char16_t* v) : v_(Text(v)) {}
  Variant(TextView v) : v_(Text(v)) {}
  Variant(ObjectRef v) : v_(std::move(v)) {}
  template <class T>
  requires std::is_base_of_v<Object, T> Variant(std::shared_ptr<T> v) : v_(ObjectRef(std::move(v))) {}
  Variant(ErrorValue v) : v_(v) {}
  Variant(bool v) : v_(v) {}
  Variant(Decimal v) : v_(v) {}
  Variant(uint8_t v) : v_(v) {}
  Variant(VarArray v);
  Variant(const char*) = delete;  // write u"..." texts

  static Variant null();
  static Variant missing() { return Variant(ErrorValue{kMissingArgument}); }
  static Variant nothing() { return Variant(ObjectRef()); }
  static Variant date(double serial) { return Variant(DateValue{serial}); }

  // The type code: the scalar type, or vtArray plus the element type.
  uint16_t varType() const;
  VarType scalarType() const;  // the type without vtArray; for arrays the element type
  bool isArray() const;
  bool isEmpty() const { return v_.index() == 0; }
  bool isNull() const { return v_.index() == 1; }
  bool isMissing() const;
  bool isObject() const { return std::holds_alternative<ObjectRef>(v_); }
  bool isNothing() const { return isObject() && !std::get<ObjectRef>(v_); }
  bool isText() const { return std::holds_alternative<Text>(v_); }
  // True for the numeric subtypes, booleans and dates included (not texts).
  bool isNumber() const;
  // The runtime's IsNumeric: numbers, Empty, and texts that read as a number.
  bool isNumeric() const;

  // Direct access; error 13 when the variant holds something else.
  const Text& text() const;
  const ObjectRef& object() const;
  const VarArray& array() const;
  VarArray& array();          // copy-on-write: other copies keep their elements
  int32_t errorCode() const;  // the code of an error value

  // The runtime's conversion functions (CStr, CInt, CLng, CSng, CDbl, CCur, CDate,
  // CBool, CByte, CDec) in the locale profile. Errors: 13 type mismatch, 6 overflow,
  // 94 invalid use of Null.
  Text toText() const;
  int16_t toInteger() const;
  int32_t toLong() const;
  float toSingle() const;
  double toDouble() const;
  Currency toCurrency() const;
  DateValue toDate() const;
  bool toBool() const;
  uint8_t toByte() const;
  Decimal toDecimal() const;
  // The value converted to the given scalar type (vtVariant returns it unchanged).
  Variant convertTo(VarType type) const;

  // Identity of type and value (arrays element by element, objects by reference).
  bool operator==(const Variant& o) const;

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  using ArrayRef = std::shared_ptr<VarArray>;
  std::variant<std::monostate, NullTag, int16_t, int32_t, float, double, Currency, DateValue, Text, ObjectRef,
               ErrorValue, bool, Decimal, uint8_t, ArrayRef>
      v_;
};

// The runtime's comparison of two variants: numbers numerically, texts by code unit (or
// upper-cased with ignoreCase), Empty as 0 or "", a number below any text; nullopt when
// either side is Null. Objects and arrays raise error 13.
std::optional<int> compareVariants(const Variant& a, const Variant& b, bool ignoreCase = false);
// The runtime's "=": false when either side is Null.
bool variantEquals(const Variant& a, const Variant& b, bool ignoreCase = false);

// Readable form for test output and diagnostics.
std::string debugString(const Variant& v);
std::ostream& operator<<(std::ostream& os, const Variant& v);

}  // namespace vix
