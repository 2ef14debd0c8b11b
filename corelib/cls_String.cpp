#include "corelib/cls_String.h"

#include "platform/runtime/Error.h"

// Positions handed in below 1 are refused with error 5 rather than read from: no caller of
// the library passes them, so one that does has a fault worth seeing at once.
//
// An empty search text in Count counts nothing; an empty text holds no occurrence of nothing.

namespace vix {

namespace {

constexpr char16_t kStar = u'*';
constexpr char16_t kAny = u'?';

void hCheckStart(int32_t pStart) {
  if (pStart < 1) raise(err::kInvalidCall, "STRING");
}

// Case folding as a compile-time choice, so the binary matcher pays nothing for it and the
// case-insensitive one never builds an upper-cased copy of the text.
struct hBinary {
  static char16_t fold(char16_t c) { return c; }
};
struct hUpper {
  static char16_t fold(char16_t c) { return toUpper(c); }
};

template <class Fold>
size_t hFind(TextView pText, TextView pPart, size_t pFrom) {
  if constexpr (std::is_same_v<Fold, hBinary>) {
    return pText.find(pPart, pFrom);
  } else {
    if (pFrom > pText.size() || pPart.size() > pText.size() - pFrom) return TextView::npos;
    const size_t last = pText.size() - pPart.size();
    const char16_t first = Fold::fold(pPart[0]);
    for (size_t i = pFrom; i <= last; ++i) {
      if (Fold::fold(pText[i]) != first) continue;
      size_t k = 1;
      while (k < pPart.size() && Fold::fold(pText[i + k]) == Fold::fold(pPart[k])) ++k;
      if (k == pPart.size()) return i;
    }
    return TextView::npos;
  }
}

// Left to right without backtracking: a literal run after a star is taken at its first
// occurrence only, which is how stored filters have always been matched.
template <class Fold>
bool hMatch(TextView pString, TextView pPattern, size_t pTextPos) {
  if (pString.empty()) return pPattern.empty() || pPattern == u"*";
  size_t tp = pTextPos;
  size_t pp = 0;
  for (;;) {
    if (pp >= pPattern.size()) return tp == pString.size();
    const char16_t c = pPattern[pp];
    if (c == kStar) {
      if (pp + 1 == pPattern.size()) return true;
      size_t end = pPattern.find_first_of(u"*?", pp + 1);
      if (end == TextView::npos) end = pPattern.size();
      const TextView run = pPattern.substr(pp + 1, end - pp - 1);
      if (!run.empty()) {
        const size_t found = hFind<Fold>(pString, run, tp);
        if (found == TextView::npos) return false;
        tp = found + run.size();
      }
      pp = end;
    } else if (c == kAny) {
      ++tp;
      ++pp;
    } else {
      if (tp >= pString.size() || Fold::fold(pString[tp]) != Fold::fold(c)) return false;
      ++tp;
      ++pp;
    }
  }
}

bool hMatchAt(TextView pString, TextView pPattern, bool pIgnoreCases, size_t pTextPos) {
  return pIgnoreCases ? hMatch<hUpper>(pString, pPattern, pTextPos)
                      : hMatch<hBinary>(pString, pPattern, pTextPos);
}

int32_t hPosition(size_t pIndex) {
  return pIndex == TextView::npos ? 0 : static_cast<int32_t>(pIndex + 1);
}

// Every occurrence from the start on, in one pass: the search goes on behind each
// occurrence in the original text, which is where it would go on behind the inserted text.
Text hReplaceAll(TextView pText, TextView pSearch, TextView pReplaceWith, size_t pFirst) {
  Text out;
  out.reserve(pText.size() + (pReplaceWith.size() > pSearch.size() ? pText.size() / 8 : 0));
  size_t from = 0;
  for (size_t p = pFirst; p != TextView::npos; p = pText.find(pSearch, from)) {
    out.append(pText.substr(from, p - from));
    out.append(pReplaceWith);
    from = p + pSearch.size();
  }
  out.append(pText.substr(from));
  return out;
}

}  // namespace

cls_String& STRING() {
  static cls_String root;
  return root;
}

int32_t cls_String::SEARCH(const Text& prText, const Text& prPart, int32_t pDirection, bool pUsePatterns) {
  if (pUsePatterns) return 0;
  if (pDirection == 0) return prText.empty() ? 0 : hPosition(prText.find(prPart));
  if (pDirection == 1) return hPosition(prText.rfind(prPart));
  return 0;
}

Variant cls_String::REPLACE(Text& pxString, const Text& pSearch, const Text& pReplaceWith, int32_t pMode,
                            bool pUsePatterns, bool pResultAsReturn) {
  if (pMode < 0 || pMode > 2) return Variant();
  Text worked;
  bool replaced = false;
  if (!pSearch.empty() && !pUsePatterns) {
    if (pMode == 0) {
      const size_t first = pxString.find(pSearch);
      if (first != Text::npos) {
        worked = hReplaceAll(pxString, pSearch, pReplaceWith, first);
        replaced = true;
      }
    } else {
      const int32_t p = SEARCH(pxString, pSearch, pMode == 1 ? 0 : 1);
      if (p > 0) {
        const TextView text(pxString);
        const size_t at = static_cast<size_t>(p - 1);
        worked.reserve(text.size() - pSearch.size() + pReplaceWith.size());
        worked.append(text.substr(0, at)).append(pReplaceWith).append(text.substr(at + pSearch.size()));
        replaced = true;
      }
    }
  }
  if (pResultAsReturn) return Variant(replaced ? std::move(worked) : pxString);
  if (!replaced) return Variant();
  pxString = std::move(worked);
  return pMode == 0 ? Variant() : Variant(pxString);
}

Text cls_String::REVERSE(const Text& prString) {
  return Text(prString.rbegin(), prString.rend());
}

int32_t cls_String::Count(const Text& prString, const Text& prSearch, bool pUsePattern, bool pIgnoreCases,
                          int32_t pBeginAt) {
  hCheckStart(pBeginAt);
  if (static_cast<size_t>(pBeginAt) > prString.size()) return 0;
  int32_t count = 0;
  if (pUsePattern) {
    const Text pattern = prSearch + kStar;
    for (size_t pos = static_cast<size_t>(pBeginAt) - 1; pos < prString.size(); ++pos) {
      if (hMatchAt(prString, pattern, pIgnoreCases, pos)) ++count;
    }
    return count;
  }
  if (prSearch.empty()) return 0;
  const Text text = pIgnoreCases ? upper(prString) : prString;
  const Text search = pIgnoreCases ? upper(prSearch) : prSearch;
  // Occurrences may overlap: the next search begins one character after the last find.
  for (size_t p = text.find(search, static_cast<size_t>(pBeginAt) - 1); p != Text::npos;
       p = text.find(search, p + 1)) {
    ++count;
  }
  return count;
}

bool cls_String::MATCH(const Text& prString, const Text& prPattern, bool pIgnoreCases, int32_t pStartPos) {
  hCheckStart(pStartPos);
  return hMatchAt(prString, prPattern, pIgnoreCases, static_cast<size_t>(pStartPos) - 1);
}

}  // namespace vix
