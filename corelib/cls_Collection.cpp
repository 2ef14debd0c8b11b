#include "corelib/cls_Collection.h"

namespace vix {

cls_Collection::cls_Collection() : cls_ListCore(1) {}

void cls_Collection::ADDQUICK(const Text& prText) {
  hAppend(prText);
}

Text cls_Collection::list(const Text& pPre, const Text& pSeperator, const Text& pPost) {
  hSlot(0).clear();
  hTrimToCount();
  Text joined;
  const int32_t n = Count();
  for (int32_t i = 1; i <= n; ++i) {
    if (i > 1) joined += pSeperator;
    joined += hSlot(i);
  }
  return pPre + joined + pPost;
}

void cls_Collection::hTakeShuffled(const cls_Collection& pFresh) {
  hCopyContent(pFresh);
}

}  // namespace vix
