#include "corelib/cls_StringPack.h"

#include <algorithm>
#include <vector>

#include "corelib/ClassFactory.h"
#include "corelib/Storable.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringCode.h"
#include "corelib/cls_StringParse.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

namespace vix {

cls_StringPack& cls_String::PACK() {
  static cls_StringPack part;
  return part;
}

namespace {

constexpr char16_t kFieldEnd = 8;
constexpr int kOutOfStackSpace = 28;

void hAppendField(Text& prText, TextView pField) {
  prText += pField;
  prText += kFieldEnd;
}

void hAppendCode(Text& prText, uint16_t pCode) {
  char16_t digits[6];
  int n = 0;
  do {
    digits[n++] = char16_t(u'0' + pCode % 10);
    pCode /= 10;
  } while (pCode);
  while (n) prText += digits[--n];
  prText += kFieldEnd;
}

// The numeric value of a field as a whole number: Val's reading (a text that is no number
// counts 0), rounded as the runtime's conversion to a 32-bit whole number does.
int32_t hWhole(const Text& pField) {
  const double value = roundHalfEven(val(pField));
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) raise(err::kOverflow);
  return static_cast<int32_t>(value);
}

Text hErrorCode(const Variant& pValue) {
  return formatInteger(pValue.errorCode());
}

}  // namespace

struct cls_StringPack::Reader {
  std::vector<Text> parts;  // as FIELD leaves them: parts[0] unused, the parts at 1..n
  int64_t n = 0;            // the last part is what follows the last field end
  int64_t cursor = 1;
  int64_t budget = 0;  // elements that the arrays still to come may claim together
  const Text empty;

  // A part past the last one reads as the empty text.
  const Text& next() {
    const int64_t at = cursor++;
    return at <= n ? parts[static_cast<size_t>(at)] : empty;
  }
  // Complete fields from the cursor on.
  int64_t fieldsLeft() const { return std::max<int64_t>(0, n - cursor); }
};

Text cls_StringPack::PACK(const VarArray& rDATA) {
  if (rDATA.dimensions() != 1) raise(err::kSubscript);
  Text out;
  const Bound b = rDATA.bounds().front();
  for (int64_t i = b.lower; i <= b.upper; ++i) hPack(out, rDATA.at(static_cast<int32_t>(i)), 0);
  return out;
}

void cls_StringPack::hPack(Text& prText, const Variant& pValue, int pDepth) {
  if (pValue.isArray()) {
    const VarArray& items = pValue.array();
    if (items.dimensions() != 1) raise(err::kSubscript);
    if (pDepth >= kMaxDepth) raise(kOutOfStackSpace);
    const Bound b = items.bounds().front();
    hAppendCode(prText, pValue.varType());
    hAppendField(prText, formatInteger(b.lower));
    hAppendField(prText, formatInteger(b.upper));
    for (int64_t i = b.lower; i <= b.upper; ++i) hPack(prText, items.at(static_cast<int32_t>(i)), pDepth + 1);
    return;
  }
  const VarType type = pValue.scalarType();
  switch (type) {
    case vtNull:
      raise(err::kInvalidNull);
    case vtObject: {
      if (pValue.isNothing()) {
        hAppendCode(prText, vtObject);
        hAppendField(prText, u"Nothing");
        hAppendField(prText, u"");
        return;
      }
      Text identifier, content;
      hObjectContent(pValue.object(), identifier, content);
      hAppendCode(prText, vtObject);
      hAppendField(prText, identifier);
      hAppendField(prText, STRING().CODE().MODULATE(content));
      return;
    }
    case vtString:
      hAppendCode(prText, vtString);
      hAppendField(prText, STRING().CODE().MODULATE(pValue.text()));
      return;
    case vtBoolean:
      hAppendCode(prText, vtBoolean);
      hAppendField(prText, pValue.toBool() ? u"True" : u"False");
      return;
    case vtError:
      // The code itself, so that the reader's conversion to a whole number takes it back.
      hAppendCode(prText, vtError);
      hAppendField(prText, hErrorCode(pValue));
      return;
    case vtEmpty:
      hAppendCode(prText, vtEmpty);
      hAppendField(prText, u"");
      return;
    default:
      // Numbers and dates in the locale profile; a byte's digits are their own modulated form.
      hAppendCode(prText, type);
      hAppendField(prText, pValue.toText());
      return;
  }
}

void cls_StringPack::UNPACK(const Text& prPackage, VarArray& rDATA) {
  if (rDATA.dimensions() > 1) raise(err::kSubscript);
  const int32_t upper = rDATA.ubound();
  Reader reader;
  int32_t parts = 0;
  STRING().PARSE().FIELD(prPackage, parts, reader.parts, TextView(&kFieldEnd, 1));
  reader.n = parts;
  // Every element of every array takes two fields at least, so no valid package reaches this.
  reader.budget = (reader.n - 1) / 2;
  // A value begins only where a field does: a package without a field end holds none.
  std::vector<std::optional<Variant>> values;
  for (int64_t index = 0; index <= upper && reader.cursor < reader.n; ++index)
    values.push_back(hUnpack(reader, 0));
  if (rDATA.elementType() == vtVariant) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i]) rDATA.at(static_cast<int32_t>(i)) = std::move(*values[i]);
    }
    return;
  }
  // A typed array converts every value; one that does not convert must leave it as it was.
  VarArray converted = rDATA;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i]) converted.set(static_cast<int32_t>(i), *values[i]);
  }
  rDATA = std::move(converted);
}

std::optional<Variant> cls_StringPack::hUnpack(Reader& prReader, int pDepth) {
  const int32_t code = hWhole(prReader.next());
  const Text& value = prReader.next();
  if (code >= vtArray) {
    if (pDepth >= kMaxDepth) raise(kOutOfStackSpace);
    const int32_t lower = hWhole(value);
    const int32_t upper = hWhole(prReader.next());
    const int64_t count = int64_t(upper) - lower + 1;
    if (count < 0 || count * 2 > prReader.fieldsLeft() || count > prReader.budget) raise(err::kSubscript);
    prReader.budget -= count;
    VarArray items = VarArray::vector(lower, upper);
    for (int64_t i = lower; i <= upper; ++i) {
      if (auto element = hUnpack(prReader, pDepth + 1))
        items.at(static_cast<int32_t>(i)) = std::move(*element);
    }
    return Variant(std::move(items));
  }
  switch (code) {
    case vtEmpty:
      return Variant();
    case vtNull:
      return Variant::null();
    case vtInteger:
    case vtLong:
    case vtSingle:
    case vtDouble:
    case vtCurrency:
    case vtDecimal:
      return Variant(value).convertTo(static_cast<VarType>(code));
    case vtDate:
      return Variant(Variant(value).toDate());
    case vtBoolean:
      return Variant(Variant(value).toBool());
    case vtString:
    case vtVariant:
      return Variant(STRING().CODE().DEMODULATE(value));
    case vtByte:
      return Variant(Variant(STRING().CODE().DEMODULATE(value)).toByte());
    case vtError:
      return Variant(Variant(value).toLong());
    case vtDataObject:
      return Variant(value);
    case vtObject: {
      // The content field follows also after Nothing, which writes it empty.
      Text content = STRING().CODE().DEMODULATE(prReader.next());
      if (value == u"Nothing") return Variant::nothing();
      ObjectRef object = ClassFactory::instance().create(value);
      hSetObjectContent(object, content);
      return Variant(std::move(object));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace vix
