// The CUT part of the string root: cuts texts at a part, removes characters, fits texts to
// a width, and builds the comparison key of names and the German phonetic key.
#pragma once

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

class cls_StringCut {
 public:
  // Every run of equal characters reduced to one.
  Text DOUBLES(const Text& prText);
  // Without leading and trailing blanks (character 32 only).
  Text ENDS(const Text& pText);

  // The text before the first / last occurrence of pPart, and after it. When pPart does
  // not occur: the text itself, or "" with pEmptyIfNotFound (whose default differs).
  Text FROMFIRST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound = false);
  Text FROMLAST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound = false);
  Text TOFIRST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound = true);
  Text TOLAST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound = true);

  // Every occurrence of pPart removed, left to right, not overlapping.
  Text CHAR(const Text& pText, const Text& pPart);
  // Without blanks and without characters 0.
  Text SPACES(const Text& pText);
  // Exactly pLen characters: padded with the first character of pPart, or shortened
  // keeping the end unless left-aligned, with "..." when asked and pLen exceeds 3.
  // Error 5 for a negative pLen, or for padding with an empty pPart.
  Variant Length(const Text& pText, int32_t pLen, const Text& pPart = u" ", bool pAlignLeft = true,
                 bool pUsePoints = false);
  // The key by which names are compared: no blanks, no characters 0, upper-cased.
  Variant IDENT(const Text& pString);
  // A key under which German words that sound alike compare equal.
  Text PHOENETIC(const Text& prText);
  // The text between the first pFrom and the first pTo after it; "" without pFrom.
  Text Part(const Text& pText, const Text& pFrom, const Text& pTo);
  // The text without any of the characters that a file name may not hold.
  Variant VALID(const Text& pText, const Text& pInvalidChars = u"\\/:.,;<>?*");
};

}  // namespace vix
