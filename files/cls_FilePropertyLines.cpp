// Property lines of the file object: one named value per line, arrays as bound lines and
// item lines. Arrays announcing more items than the rest of the file can hold fail as the
// end of the file; arrays nested deeper than 130 levels fail with error 28.
#include "files/FileChannel.h"
#include "files/PropertyLine.h"
#include "files/cls_File.h"
#include "platform/runtime/Locale.h"

namespace vix {

void cls_File::STOREPROPERTY(const Text& pName, const Variant& pValue, int32_t pIndent) {
  if (pIndent < 0) raise(err::kInvalidCall);
  const Text indent(static_cast<size_t>(pIndent), u' ');
  if (!pValue.isArray()) {
    STORELINE(indent + pName + u" = " + hPropertyValueText(pValue));
    return;
  }
  const VarArray& items = pValue.array();
  const int32_t lower = items.lbound(1);
  const int32_t upper = items.ubound(1);
  STORELINE(indent + pName + u".LBound = " + formatInteger(lower) + u";");
  STORELINE(indent + pName + u".UBound = " + formatInteger(upper) + u";");
  for (int32_t i = lower; i <= upper; ++i) {
    STOREPROPERTY(pName + u".Item[" + formatInteger(i) + u"]", items.at(i), 4);
  }
}

void cls_File::READPROPERTY(Text& rName, Variant& rValue, bool pRaiseError) {
  Text line;
  READLINE(line);
  Text name, value;
  if (!hSplitProperty(line, name, value)) {
    if (pRaiseError) raiseLibrary("READPROPERTY", "No property in this line");
    return;
  }
  rName = name;
  const Text key = upper(value);
  if (key != u"TRUE" && key != u"FALSE" && hIsArrayStart(name)) {
    hReadPropertyArray(rName, rValue, name, value, pRaiseError);
    return;
  }
  rValue = hPropertyValue(value);
}

void cls_File::hReadPropertyArray(Text& rName, Variant& rValue, const Text& pName, const Text& pLower,
                                  bool pRaiseError) {
  const Nesting nesting(readDepth_);

  const int32_t lower = Variant(pLower).toLong();
  Text upperName;
  Variant upperValue(int32_t(0));
  READPROPERTY(upperName, upperValue, pRaiseError);
  const int32_t upper = upperValue.toLong();
  const int64_t count = upper < lower ? 0 : int64_t(upper) - lower + 1;
  // Every item takes at least one line, and every line at least one byte.
  if (count > channel_->size() - channel_->offset()) {
    hRaisePastEnd();
  }
  rName = pName.substr(0, pName.rfind(u'.'));
  VarArray items = VarArray::vector(lower, count == 0 ? lower - 1 : upper);
  for (int64_t i = 0; i < count; ++i) {
    Text itemName;
    READPROPERTY(itemName, items.at(static_cast<int32_t>(lower + i)), pRaiseError);
  }
  rValue = Variant(std::move(items));
}

}  // namespace vix
