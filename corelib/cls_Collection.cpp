/*
 * Implements the text list's byte-key sort and the cls_Collection members that ListCore does not
 * supply: saving and loading through the shared store-file helpers, rule-free appending, joining
 * and removal by pattern. list and REMOVEPATTERN walk the 1-based slots through hSlot and Count,
 * and list also touches slot 0.
 */
#include "corelib/cls_Collection.h"

#include <algorithm>
#include <cstring>

#include "corelib/StoreFile.h"
#include "corelib/cls_String.h"

namespace vix {

// Builds one byte key per text and sorts indices into the key buffer, so the comparator never
// touches the Text objects and each text is moved only once, after its place is known.
void TextListItems::sort(Text* pFirst, Text* pLast, bool pAscending) {
  // Compared as big-endian bytes the texts sort by code unit through memcmp, which is
  // many times faster than comparing 16-bit units one by one; the keys lie in one buffer.
  const size_t n = static_cast<size_t>(pLast - pFirst);
  std::vector<size_t> offset(n + 1);
  // offset[i] is where text i's key starts and offset[n] is the total size, at two bytes per code
  // unit; texts of 3 and 2 units give offsets 0, 6 and 10.
  for (size_t i = 0; i < n; ++i) offset[i + 1] = offset[i] + 2 * pFirst[i].size();
  std::vector<unsigned char> bytes(offset[n]);
  for (size_t i = 0; i < n; ++i) {
    unsigned char* k = bytes.data() + offset[i];
    // The high byte is written first, so byte order matches code-unit order: 0x00E9 sorts before
    // 0x0100 because 0x00 < 0x01.
    for (char16_t c : pFirst[i]) {
      *k++ = static_cast<unsigned char>(c >> 8);
      *k++ = static_cast<unsigned char>(c & 0xFF);
    }
  }
  const auto before = [&](uint32_t a, uint32_t b) {
    const size_t la = offset[a + 1] - offset[a], lb = offset[b + 1] - offset[b];
    const size_t common = std::min(la, lb);
    // memcmp is skipped for a zero length. On an equal common prefix the shorter key sorts first,
    // so "AB" comes before "ABC".
    const int c = common ? std::memcmp(bytes.data() + offset[a], bytes.data() + offset[b], common) : 0;
    return c < 0 || (c == 0 && la < lb);
  };
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  if (pAscending)
    std::sort(order.begin(), order.end(), before);
  else
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return before(b, a); });
  std::vector<Text> sorted(n);
  // order is a permutation, so the texts go through a temporary vector; moving them in place would
  // overwrite texts that have not been moved yet.
  for (size_t i = 0; i < n; ++i) sorted[i] = std::move(pFirst[order[i]]);
  std::move(sorted.begin(), sorted.end(), pFirst);
}

cls_Collection::cls_Collection() : ListCore(1, u"cls_Collection") {}

bool cls_Collection::LOAD(const Text& pFile, const Text& pPW) {
  return hLoadStorable(*this, pFile, pPW);
}

bool cls_Collection::SAVE(const Text& pFile, const Text& pPW) {
  return hSaveStorable(*this, pFile, pPW);
}

void cls_Collection::ADDQUICK(const Text& prText) {
  hAppend(prText);
}

Text cls_Collection::list(const Text& pPre, const Text& pSeperator, const Text& pPost) {
  hSlot(0).clear();
  hTrimToCount();
  Text joined;
  const int32_t n = Count();
  for (int32_t i = 1; i <= n; ++i) {
    // The separator goes only between items: three items give a, sep, b, sep, c, and an empty list
    // gives just pPre + pPost.
    if (i > 1) joined += pSeperator;
    joined += hSlot(i);
  }
  return pPre + joined + pPost;
}

int32_t cls_Collection::REMOVEPATTERN(const Text& pPattern, bool pIgnoreCases, bool pKeepOrder) {
  int32_t removed = 0;
  // Count() is read again on every pass because each removal shortens the list.
  for (int32_t i = 1; i <= Count();) {
    if (!STRING().MATCH(hSlot(i), pPattern, pIgnoreCases, 1)) {
      ++i;
      continue;
    }
    if (pKeepOrder)
      REMOVEKEEPORDER(i);
    else
      REMOVE(i);
    ++removed;
  }
  return removed;
}

}  // namespace vix
