// Until the string root's pack part is available to this module, the two fields of a TDC
// are written and read here, field for field as the pack string does it: a type field
// ("3", a 32-bit whole number), the value in the locale's form, each ended by character 8.
#include "files/TdcText.h"

#include <array>
#include <cmath>
#include <vector>

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Variant.h"

namespace vix::tdctext {

namespace {
constexpr char16_t kFieldEnd = 8;
constexpr char16_t kModulationMark = 31;

std::vector<TextView> splitFields(TextView text) {
  std::vector<TextView> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(kFieldEnd, start);
    if (end == TextView::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

int typeCode(TextView field) {
  const double code = val(field);
  return std::isfinite(code) && code >= 0 && code < 65536 ? static_cast<int>(code) : 0;
}

// One value of the pack string as the number it stands for; `cursor` moves past its fields.
Variant readValue(const std::vector<TextView>& parts, size_t& cursor) {
  const int type = typeCode(parts[cursor]);
  const Text value = cursor + 1 < parts.size() ? Text(parts[cursor + 1]) : Text();
  cursor += 2;
  switch (type) {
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
    case vtDate:
    case vtBoolean:
    case vtError:
    case vtByte:
      return Variant(value).convertTo(static_cast<VarType>(type == vtError ? vtLong : type));
    case vtString:
    case vtVariant:
    case vtDataObject:
      // A modulated text never reads as a number, whatever its demodulated form.
      if (value.find(kModulationMark) != Text::npos) raise(err::kTypeMismatch);
      return Variant(value);
    default:
      if (type == vtObject || type >= vtArray) raise(err::kTypeMismatch);
      return Variant();  // a type the pack string skips
  }
}
}  // namespace

Text pack(Parts parts) {
  Text text;
  for (const int32_t number : {parts.milli, parts.days}) {
    text += u"3";
    text += kFieldEnd;
    text += formatInteger(number);
    text += kFieldEnd;
  }
  return text;
}

Parts unpack(TextView tdc) {
  const std::vector<TextView> parts = splitFields(tdc);
  std::array<Variant, 2> values;
  size_t cursor = 0;
  for (size_t index = 0; index < values.size() && cursor < parts.size(); ++index) {
    values[index] = readValue(parts, cursor);
    if (cursor + 1 >= parts.size()) break;  // only the empty text after the last field end is left
  }
  return {values[0].toLong(), values[1].toLong()};
}

}  // namespace vix::tdctext
