/*
 * Implements the entry list over a vector, turning the 1-based positions of its interface into
 * 0-based indexes.
 */
#include "suite/core/CoreEntryList.h"

#include "platform/runtime/Error.h"

namespace vix {

Text CoreEntry::value(int32_t pIndex) const {
  // Outside the list this gives the empty text rather than raising, unlike item.
  if (pIndex < 1 || pIndex > count()) return {};
  return values[static_cast<size_t>(pIndex - 1)];
}

const CoreEntry& CoreEntryList::item(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > count()) raise(err::kSubscript, "ENTRYLIST.ITEM");
  return entries_[static_cast<size_t>(pIndex - 1)];
}

int32_t CoreEntryList::find(const Text& pName) const {
  const Text key = upper(pName);
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Both sides are upper-cased, so an entry stored as "in" is found by "IN".
    if (upper(entries_[i].name) == key) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

int32_t CoreEntryList::add(const Text& pName, std::vector<Text> pValues) {
  entries_.push_back(CoreEntry{pName, std::move(pValues)});
  return count();
}

void CoreEntryList::append(const Text& pName, const Text& pValue) {
  int32_t at = find(pName);
  // add returns the new count, which is the new entry's 1-based position.
  if (at == 0) at = add(pName);
  entries_[static_cast<size_t>(at - 1)].values.push_back(pValue);
}

}  // namespace vix
