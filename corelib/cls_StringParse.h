// The PARSE part of the string root: splits a text into parts at a separator, plainly,
// outside bracketed groups, or outside bracketed groups and quoted text.
//
// Every result is a std::vector<Text> whose element 0 exists and is always empty; the parts
// stand at 1..count and the count is handed back apart. Every caller in the library reads
// the parts as texts, so a plain vector of texts serves them without a Variant per part.
// The outputs are replaced on every call; the vector's and its elements' storage is reused,
// so splitting many texts into one vector allocates little. The input may be one of the
// output's own elements.
#pragma once

#include <cstdint>
#include <vector>

#include "corelib/cls_String.h"
#include "platform/runtime/Text.h"

namespace vix {

class cls_StringParse {
 public:
  // Splits at every occurrence of pCutChar (any length). Separators at the start, at the end
  // and side by side make empty parts; an empty separator leaves the whole text as one part.
  void FIELD(TextView pText, int32_t& pcCount, std::vector<Text>& pcPart, TextView pCutChar);

  // Splits at pCutChar outside brackets. The separator and the brackets match only when they
  // are one character long. Leading and repeated separators make no empty parts, a trailing
  // one leaves an empty last part; the brackets stay in the parts. Equal brackets act as
  // quotes without nesting. An empty text gives no parts.
  void COMMANDS(TextView pText, int32_t& pcCount, std::vector<Text>& pcPart, TextView pCutChar,
                TextView pBracketOpen, TextView pBracketClose);

  // As COMMANDS; besides, everything from an opening pTextChar up to the next one is an
  // ordinary character. The marks stay in the parts; the closing mark itself is examined as
  // an ordinary character of the COMMANDS rules.
  void COMPLEX(TextView pText, int32_t& pcCount, std::vector<Text>& pcPart, TextView pCutChar,
               TextView pBracketOpen, TextView pBracketClose, TextView pTextChar);

 private:
  void hSplitOutside(TextView pText, int32_t& pcCount, std::vector<Text>& pcPart, TextView pCutChar,
                     TextView pBracketOpen, TextView pBracketClose, TextView pTextChar, bool pUseTextChar);
};

}  // namespace vix
