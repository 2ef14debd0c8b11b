// Feeds arbitrary bytes (as ANSI text) to the pack string's reader. Whatever it reads must pack
// again, and the second package must read back to values of the same kinds and shapes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Variant.h"

using namespace vix;

namespace {

bool sameShape(const Variant& a, const Variant& b) {
  if (a.varType() != b.varType()) return false;
  if (a.isArray()) {
    const VarArray& x = a.array();
    const VarArray& y = b.array();
    if (x.bounds() != y.bounds()) return false;
    for (size_t i = 0; i < x.items().size(); ++i) {
      if (!sameShape(x.items()[i], y.items()[i])) return false;
    }
    return true;
  }
  switch (a.scalarType()) {
    case vtString:
    case vtLong:
    case vtInteger:
    case vtByte:
    case vtBoolean:
      return a == b;
    default:
      return true;  // numbers and dates may settle on their shortest text after one round
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text package = fromAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
  auto& pack = STRING().PACK();
  VarArray first = VarArray::vector(0, 7);
  try {
    pack.UNPACK(package, first);
  } catch (const VixError&) {
    return 0;
  }
  Text again;
  try {
    again = pack.PACK(first);
  } catch (const VixError& e) {
    if (e.number() == err::kInvalidNull) return 0;  // a Null reads but never writes
    __builtin_trap();
  }
  VarArray second = VarArray::vector(0, 7);
  try {
    pack.UNPACK(again, second);
  } catch (const VixError&) {
    __builtin_trap();
  }
  for (int32_t i = 0; i <= 7; ++i) {
    if (!sameShape(first.at(i), second.at(i))) __builtin_trap();
  }
  return 0;
}
