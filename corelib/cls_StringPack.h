// The pack string, the PACK part of the string root: an array of values (numbers, texts,
// dates, booleans, nested arrays, storable objects) as one text of fields and back.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// Every field is a text ended by the character 8: a value is its type code and its value
// fields; an array its lower and upper bound and then every element as a complete value. Numbers
// and dates are written in the locale profile, texts modulated, objects as class identifier
// and modulated content (older protocol DBC first, the data delegate second).
//
// The reader never reads past the last field (a missing field reads as the empty text), always
// consumes the content field of an object (also of Nothing), reads an empty array (upper bound
// one below the lower) back as empty, and rejects with error 9 an array whose bounds promise
// more elements than fields remain; arrays nest at most kMaxDepth deep (error 28 beyond), on
// both sides. UNPACK changes rDATA only when the whole package was read.
class cls_StringPack {
 public:
  static constexpr int kMaxDepth = 64;

  // The elements of rDATA from its lower to its upper bound, each as one value; no bounds are
  // written for this outer array. Null raises 94, an array of more than one dimension 9, both
  // before anything is written.
  Text PACK(const VarArray& rDATA);
  // Fills rDATA from element 0 on, value by value, until the array is full or the package
  // ends; surplus values are ignored and surplus elements keep their contents.
  void UNPACK(const Text& prPackage, VarArray& rDATA);

 private:
  struct Reader;
  void hPack(Text& prText, const Variant& pValue, int pDepth);
  // One value from the cursor on; nothing when its type code stores nothing.
  std::optional<Variant> hUnpack(Reader& prReader, int pDepth);
};

}  // namespace vix
