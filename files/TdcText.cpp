/*
 * A TDC's millisecond and day parts travel as one pack string. unpack fills an array with bounds
 * 0..1 and reads element 0 as milli and element 1 as days.
 */
#include "files/TdcText.h"

#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "platform/runtime/Variant.h"

namespace vix::tdctext {

Text pack(Parts parts) {
  return STRING().PACK().PACK(VarArray::of({Variant(parts.milli), Variant(parts.days)}));
}

Parts unpack(TextView tdc) {
  VarArray values = VarArray::vector(0, 1);
  STRING().PACK().UNPACK(Text(tdc), values);
  return {values.at(0).toLong(), values.at(1).toLong()};
}

}  // namespace vix::tdctext
