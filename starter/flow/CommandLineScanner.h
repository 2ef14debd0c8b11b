// The starter's command-line scanner: splits the process command line into named values of a
// property list and types each unquoted value; also the raw word tests on the whole line.
//
// Decisions of this implementation:
// - A single or double quote that opens a value and is never closed takes the rest of the line
//   as the value's text, and scanning ends there. A double quote between items without a
//   closing one is ignored, as the scanner always did.
// - The raw word tests skip text between a double quote and the next one, so a quoted document
//   path never switches the starter's mode or root; a double quote without a partner counts as
//   an ordinary character. Outside quotes they stay substring tests.
// - An unquoted value becomes a date through the locale profile's date and time forms.
#pragma once

#include <cstdint>

#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix::starter {

class CommandLineScanner {
 public:
  // Stores every entry of pLine into prParameters (names upper-cased; "FILE" for a quoted text
  // between items; the empty name for a value after no name).
  static void scan(const Text& pLine, cls_PropertyList& prParameters);

  // An unquoted value: the Boolean for "TRUE" and "FALSE" (any case), the leading number as a
  // double for "0" or a non-zero leading number, a date other than the zero date, else the text.
  static Variant hValue(const Text& pText);

  // The line without the text inside pairs of double quotes (each pair and its text becomes a
  // single blank, so words on either side stay apart).
  static Text unquoted(const Text& pLine);
  // True when pWord occurs in the upper-cased line outside double quotes.
  static bool contains(const Text& pLine, const Text& pWord);
  // The text after the first occurrence of pWord (upper case, outside double quotes) in the
  // upper-cased line, quoted parts after it included; empty when it does not occur.
  static Text after(const Text& pLine, const Text& pWord);
};

}  // namespace vix::starter
