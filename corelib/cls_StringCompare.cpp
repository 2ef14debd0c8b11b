/*
 * Compares two texts ignoring case and surrounding blanks: both are trimmed of character 32, then
 * matched character by character through toUpper; COMPARE hands out one shared static instance,
 * and EQUALBV forwards to EQUAL.
 */
#include "corelib/cls_StringCompare.h"

#include "corelib/cls_String.h"

namespace vix {

namespace {

TextView hTrimBlanks(TextView pText) {
  const size_t first = pText.find_first_not_of(u' ');
  if (first == TextView::npos) return {};
  // Example: "  ab " gives first 2 and last 3, so substr(2, 2) yields "ab".
  return pText.substr(first, pText.find_last_not_of(u' ') - first + 1);
}

}  // namespace

cls_StringCompare& cls_String::COMPARE() {
  static cls_StringCompare part;
  return part;
}

bool cls_StringCompare::EQUAL(const Text& prString1, const Text& prString2) const {
  const TextView a = hTrimBlanks(prString1);
  const TextView b = hTrimBlanks(prString2);
  // Equal sizes keep b[i] in range for the loop below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (toUpper(a[i]) != toUpper(b[i])) return false;
  }
  return true;
}

bool cls_StringCompare::EQUALBV(const Text& prString1, const Text& prString2) const {
  return EQUAL(prString1, prString2);
}

}  // namespace vix
