// The lists of the core object: the text list (over the class library's cls_Collection,
// without its rules: every text is kept as given, duplicates and empty texts included), and
// the property list's text form (one property line a property, as the file object writes
// them: NAME = typed value;), by which a property list travels as one text.
#pragma once

#include <cstdint>

#include "corelib/cls_Collection.h"
#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Text.h"

namespace vix {

class CoreTextList {
 public:
  CoreTextList();
  CoreTextList(const CoreTextList& pOther);
  CoreTextList& operator=(const CoreTextList& pOther);
  CoreTextList(CoreTextList&&) noexcept = default;
  CoreTextList& operator=(CoreTextList&&) noexcept = default;

  void add(const Text& pText);
  int32_t count() const;
  // The entry at the position from 1; the empty text outside the list.
  Text item(int32_t pIndex) const;
  Text join(const Text& pSeparator) const;
  // The list becomes the fields of the text between the separators (at least one field).
  void split(const Text& pText, const Text& pSeparator);
  void clear();

 private:
  // The class library's list is bound to its own address, so it is held, and copied item by item.
  std::unique_ptr<cls_Collection> items_;
};

// The property lines of the list's entries joined by CR LF (entries without a name left out).
Text propertyListText(cls_PropertyList& pList);
// Adds or sets every property that a property line of the text gives; lines that are no
// property line are passed over. With pClear the list is emptied first. The number of
// properties read.
int32_t fillPropertyList(cls_PropertyList& pList, const Text& pText, bool pClear = true);

}  // namespace vix
