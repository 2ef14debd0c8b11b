/*
 * Reads a text as a typed value by testing, in a fixed order, the truth words, emptiness,
 * quotation marks and then the number characters, so the earliest match wins. Also tests whether a
 * text is in a list of texts.
 */
#include "corelib/mdl_Tools.h"

#include <algorithm>
#include <array>

#include "platform/runtime/Locale.h"

namespace vix::mdl_Tools {

namespace {

constexpr std::array<TextView, 5> kTrueWords = {u"TRUE", u"WAHR", u"YES", u"JA", u"OK"};
constexpr std::array<TextView, 4> kFalseWords = {u"FALSE", u"FALSCH", u"NO", u"NEIN"};
constexpr TextView kNumberCharacters = u"1234567890.,-";

bool hIsOneOf(TextView word, const auto& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

Variant PARSEVALUE(TextView pText) {
  // Only this upper-cased copy is compared with the word lists, so "yes" and "Yes" both give true;
  // every later test uses pText unchanged.
  const Text word = upper(pText);
  if (hIsOneOf(word, kTrueWords)) return Variant(true);
  if (hIsOneOf(word, kFalseWords)) return Variant(false);
  if (pText.empty()) return Variant(Text());
  // A lone mark opens and closes nothing: it is no quoted text and stays as it is.
  if (pText.size() >= 2 && pText.front() == u'"' && pText.back() == u'"') {
    return Variant(pText.substr(1, pText.size() - 2));
  }
  // The empty check must stay above this test: an empty text has no character outside the set and
  // would otherwise be read as a number.
  if (pText.find_first_not_of(kNumberCharacters) == TextView::npos) {
    if (const auto serial = parseDate(pText)) return Variant::date(*serial);
    return Variant(val(pText));
  }
  return Variant(pText);
}

bool hInArray(const std::vector<Text>& prArray, TextView pText) {
  return std::find(prArray.begin(), prArray.end(), pText) != prArray.end();
}

}  // namespace vix::mdl_Tools
