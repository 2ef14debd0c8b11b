// Two free functions of the class library: a text read as a typed value (truth word, quoted
// text, date or number), and the test whether a text stands in an array of texts.
//
// They live in the namespace mdl_Tools, so that calls read as they do elsewhere in the suite
// (mdl_Tools::hInArray). The array of texts is the library's usual std::vector<Text>; a split
// result carries its empty element 0, which hInArray sees like any other element.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix::mdl_Tools {

// "TRUE", "WAHR", "YES", "JA", "OK" (any case) give the boolean true; "FALSE", "FALSCH",
// "NO", "NEIN" false; "" the empty text; a text framed by two double quotation marks the
// text between them. A text made only of "1234567890.,-" is a date when the locale profile
// reads one in it, else the double that its leading number gives with "." as decimal point
// (error 6 beyond the double range). Anything else, a lone quotation mark included, comes
// back as the text itself. No trimming anywhere.
Variant PARSEVALUE(TextView pText);

// True when some element equals pText exactly (binary, no trimming); elements are examined
// from the first to the last.
bool hInArray(const std::vector<Text>& prArray, TextView pText);

}  // namespace vix::mdl_Tools
