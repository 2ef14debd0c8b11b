/*
 * Implements the integer list's members beyond ListCore: store-file save and load, rule-free
 * appending, a join that changes nothing, and two ways of replacing the whole content. FILLRANGE
 * computes the complete sequence into a fresh slot vector before it calls hReplaceContent.
 * IMPORTQUICK first records where every item lies in the text and then fills the list through
 * hRefill, converting one part per position.
 */
#include "corelib/cls_CollectionInt.h"

#include "corelib/StoreFile.h"
#include "platform/runtime/Locale.h"

namespace vix {

cls_CollectionInt::cls_CollectionInt() : ListCore(2, u"cls_CollectionInt") {}

bool cls_CollectionInt::LOAD(const Text& pFile, const Text& pPW) {
  return hLoadStorable(*this, pFile, pPW);
}

bool cls_CollectionInt::SAVE(const Text& pFile, const Text& pPW) {
  return hSaveStorable(*this, pFile, pPW);
}

void cls_CollectionInt::ADDUQICK(int32_t pLong) {
  hAppend(pLong);
}

Text cls_CollectionInt::list(const Text& pPre, const Text& pSeperator, const Text& pPost) const {
  Text out = pPre;
  const int32_t n = Count();
  for (int32_t i = 1; i <= n; ++i) {
    out += formatInteger(hSlot(i));
    // The separator goes only between items, so an empty list gives pPre + pPost.
    if (i < n) out += pSeperator;
  }
  return out + pPost;
}

void cls_CollectionInt::FILLRANGE(const Variant& pStart, const Variant& pEnd, int32_t pInterval) {
  const int64_t s = pStart.toLong();
  const int64_t e = pEnd.toLong();
  if (pInterval == 0) raise(err::kDivisionByZero);
  const int64_t d = pInterval;
  // The span is measured in the direction of the step and becomes negative when pEnd lies behind
  // pStart.
  const int64_t span = d > 0 ? e - s : s - e;
  // s=1, e=10, d=3: span 9, n = 9/3 + 1 = 4, giving 1, 4, 7, 10. s=10, e=1, d=-4: span 9, n = 3,
  // giving 10, 6, 2. s=1, e=10, d=-1: span -9, so n = 0 and the list is emptied.
  const int64_t n = span < 0 ? 0 : span / (d > 0 ? d : -d) + 1;
  // From the smallest to the largest whole number in steps of one the count no longer fits.
  if (n > INT32_MAX) raise(err::kOverflow);
  // Slot 0 stays 0 and slots 1 to n hold the items, which matches the list's 1-based layout.
  std::vector<int32_t> slots(static_cast<size_t>(n) + 1);
  // The arithmetic runs in 64 bits, and the last value never passes e, so each stored value fits
  // in 32 bits.
  for (int64_t i = 1; i <= n; ++i) slots[i] = static_cast<int32_t>(s + (i - 1) * d);
  hReplaceContent(std::move(slots), static_cast<int32_t>(n));
}

void cls_CollectionInt::IMPORTQUICK(const Text& pData, const Text& pSeperatorChar) {
  Text sep = pSeperatorChar;
  if (sep.empty()) {
    char16_t chosen = u',';
    // The first candidate in this fixed order that occurs anywhere in the text wins, not the one
    // that appears first: in "1;2\t3" the tab is chosen.
    for (char16_t candidate : {u'\r', u'\t', u'/', u';'}) {
      if (pData.find(candidate) != Text::npos) {
        chosen = candidate;
        break;
      }
    }
    sep.assign(1, chosen);
  }
  if (pData.empty()) {
    // An empty text empties the list instead of producing one item.
    hRefill(0, [](int32_t) { return 0; });
    return;
  }
  // The split of separator + text: part 0 is empty, parts 1..k are the items.
  std::vector<std::pair<size_t, size_t>> parts;
  for (size_t from = 0;;) {
    const size_t at = pData.find(sep, from);
    if (at == Text::npos) {
      parts.emplace_back(from, pData.size() - from);
      break;
    }
    // A separator at the end, or two separators in a row, produce an empty part, so "1,2," yields
    // three parts.
    parts.emplace_back(from, at - from);
    from = at + sep.size();
  }
  if (parts.size() > size_t(INT32_MAX)) raise(err::kOverflow);
  const int32_t k = static_cast<int32_t>(parts.size());
  // An overflow part-way leaves the numbers read so far and zeros for the rest.
  const TextView data(pData);
  hRefill(k, [&](int32_t i) {
    const auto [from, length] = parts[i - 1];
    // Items are 1-based and parts are 0-based, which is why the index is shifted by one.
    return Variant(val(data.substr(from, length))).toLong();
  });
}

}  // namespace vix
