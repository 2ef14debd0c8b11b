#include "corelib/cls_StringCut.h"

#include <array>
#include <utility>

#include "corelib/cls_String.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

// Applied in this order, each in one pass over the result of the one before. Sounds are
// first folded into single characters ("ß" for SCH, the micro sign for CH) so the later
// rules cannot tear them apart, and turned back into letters at the end.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 28> kPhoneticRules{{
    {u"Ä", u"E"},   {u"ß", u"SS"},  {u"AE", u"Ä"},  {u"OE", u"Ö"},  {u"UE", u"Ü"}, {u"SCH", u"ß"},
    {u"CH", u"µ"},  {u"HE", u"Ä"},  {u"QUE", u"K"}, {u"CKS", u"X"}, {u"ER", u"A"}, {u"EY", u"EI"},
    {u"AI", u"EI"}, {u"AY", u"EI"}, {u"TZ", u"Z"},  {u"ES", u"EZ"}, {u"IE", u"I"}, {u"PH", u"W"},
    {u"V", u"W"},   {u"F", u"W"},   {u"B", u"P"},   {u"H", u""},    {u"G", u"K"},  {u"C", u"K"},
    {u"S", u"Z"},   {u"T", u"D"},   {u"ß", u"SCH"}, {u"µ", u"CH"},
}};

// Replaces every occurrence in place, never looking again at inserted text.
void hReplaceAll(Text& prText, const Text& pSearch, const Text& pReplaceWith) {
  STRING().REPLACE(prText, pSearch, pReplaceWith, 0, false, false);
}

}  // namespace

cls_StringCut& cls_String::CUT() {
  static cls_StringCut part;
  return part;
}

Text cls_StringCut::DOUBLES(const Text& prText) {
  Text out;
  out.reserve(prText.size());
  for (size_t i = 0; i < prText.size(); ++i) {
    if (i == 0 || prText[i] != prText[i - 1]) out.push_back(prText[i]);
  }
  return out;
}

Text cls_StringCut::ENDS(const Text& pText) {
  return trim(pText);
}

Text cls_StringCut::FROMFIRST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  const int32_t p = STRING().SEARCH(pText, pPart, 0);
  if (p == 0) return pEmptyIfNotFound ? Text() : pText;
  return pText.substr(0, static_cast<size_t>(p - 1));
}

Text cls_StringCut::FROMLAST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  // An empty text contains nothing, not even the empty part that the search from the end
  // would find in it.
  const int32_t p = pText.empty() ? 0 : STRING().SEARCH(pText, pPart, 1);
  if (p == 0) return pEmptyIfNotFound ? Text() : pText;
  return pText.substr(0, static_cast<size_t>(p - 1));
}

Text cls_StringCut::TOFIRST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  const int32_t p = STRING().SEARCH(pText, pPart, 0);
  if (p == 0) return pEmptyIfNotFound ? Text() : pText;
  return pText.substr(static_cast<size_t>(p - 1) + pPart.size());
}

Text cls_StringCut::TOLAST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  const int32_t p = pText.empty() ? 0 : STRING().SEARCH(pText, pPart, 1);
  if (p == 0) return pEmptyIfNotFound ? Text() : pText;
  return pText.substr(static_cast<size_t>(p - 1) + pPart.size());
}

Text cls_StringCut::CHAR(const Text& pText, const Text& pPart) {
  Text out = pText;
  hReplaceAll(out, pPart, Text());
  return out;
}

Text cls_StringCut::SPACES(const Text& pText) {
  return CHAR(CHAR(pText, Text(1, u'\0')), u" ");
}

Variant cls_StringCut::Length(const Text& pText, int32_t pLen, const Text& pPart, bool pAlignLeft,
                              bool pUsePoints) {
  if (pLen < 0) raise(err::kInvalidCall, "STRING");
  const size_t width = static_cast<size_t>(pLen);
  if (pText.size() < width) {
    if (pPart.empty()) raise(err::kInvalidCall, "STRING");
    const Text pad(width - pText.size(), pPart[0]);
    return Variant(pAlignLeft ? pText + pad : pad + pText);
  }
  if (pText.size() == width) return Variant(pText);
  if (pUsePoints && width > 3) {
    return Variant(pAlignLeft ? pText.substr(0, width - 3) + u"..."
                              : u"..." + pText.substr(pText.size() - width + 3));
  }
  return Variant(pAlignLeft ? pText.substr(0, width) : pText.substr(pText.size() - width));
}

Variant cls_StringCut::IDENT(const Text& pString) {
  return Variant(upper(SPACES(pString)));
}

Text cls_StringCut::PHOENETIC(const Text& prText) {
  Text key = upper(prText);
  for (const auto& [search, by] : kPhoneticRules) hReplaceAll(key, search, by);
  return DOUBLES(key);
}

Text cls_StringCut::Part(const Text& pText, const Text& pFrom, const Text& pTo) {
  return FROMFIRST(TOFIRST(pText, pFrom, true), pTo, false);
}

Variant cls_StringCut::VALID(const Text& pText, const Text& pInvalidChars) {
  Text out = pText;
  for (const char16_t c : pInvalidChars) hReplaceAll(out, Text(1, c), Text());
  return Variant(std::move(out));
}

}  // namespace vix
