// The library's growable list of texts: 1-based, with a rule word for unique, sorted and
// empty entries, spare capacity that grows by a step, sorting, shuffling and joining.
#pragma once

#include "corelib/cls_ListCore.h"

namespace vix {

// Texts are the same text when equal upper-cased; they sort by code unit.
struct TextListItems {
  using Item = Text;
  using Key = Text;
  static Key key(const Text& pText) { return upper(pText); }
  // add and INSERT trim (blanks only) and, without the empty rule, refuse an empty text.
  static bool prepare(Text& prText, int32_t pRule) {
    prText = trim(prText);
    return !prText.empty() || (pRule & listrule::kEmptyAllowed);
  }
};

class cls_Collection : public Object, public cls_ListCore<cls_Collection, TextListItems> {
 public:
  cls_Collection();
  Text className() const override { return u"cls_Collection"; }

  // Appends without any rule: no trimming, no uniqueness, no sorted placement.
  void ADDQUICK(const Text& prText);

  // Joins the items; stores the empty text into the spare slot and drops spare capacity.
  Text list(const Text& pPre = {}, const Text& pSeperator = {}, const Text& pPost = {});

 private:
  friend class cls_ListCore<cls_Collection, TextListItems>;
  void hTakeShuffled(const cls_Collection& pFresh);
};

}  // namespace vix
