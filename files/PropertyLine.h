// The text of one property line, shared by the file object and the universal-format file:
// the value text that tells a value's type, and the name and value read back from a line.
//
// Numbers are stored with a decimal point in every locale. A number written without a
// point but with an exponent, or one beyond the 32-bit range, reads back as a double
// rather than failing or being cut. The values of an array are lines of their own; the
// callers handle them.
#pragma once

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// The value text of a value that is not an array, ";" included; empty for empty, null,
// error values and data objects.
Text hPropertyValueText(const Variant& pValue);

// Splits a line (blanks around it ignored) into its trimmed name and value; false when it
// does not end in ";" or holds no "=".
bool hSplitProperty(TextView pLine, Text& pcName, Text& pcValue);

// True when the name is the lower-bound line of an array ("...LBound", any case).
bool hIsArrayStart(TextView pName);

// The value that a value text (without its ";") stands for, arrays excepted. Failed
// conversions and unknown class identifiers raise; an object that accepts its content
// through neither protocol keeps its initial state.
Variant hPropertyValue(const Text& pValue);

}  // namespace vix
