/*
 * Implements the text list over a class-library collection and converts property lists to and from
 * text made of "name = value" lines. The collection is held by a unique pointer that each
 * constructor and clear set to a fresh one, so it is not null after construction.
 */
#include "suite/core/CoreLists.h"

#include "corelib/cls_String.h"
#include "corelib/cls_StringParse.h"
#include "files/PropertyLine.h"
#include "platform/runtime/Error.h"

namespace vix {

CoreTextList::CoreTextList() {
  clear();
}

CoreTextList::CoreTextList(const CoreTextList& pOther) : CoreTextList() {
  *this = pOther;
}

CoreTextList& CoreTextList::operator=(const CoreTextList& pOther) {
  if (this == &pOther) return *this;
  // The copy is built in a fresh collection and only then moved in, so the list stays unchanged if
  // an add throws midway.
  auto items = std::make_unique<cls_Collection>();
  items->RULE = listrule::kEmptyAllowed;
  for (int32_t i = 1; i <= pOther.count(); ++i) items->ADDQUICK(pOther.item(i));
  items_ = std::move(items);
  return *this;
}

void CoreTextList::add(const Text& pText) {
  items_->ADDQUICK(pText);
}

int32_t CoreTextList::count() const {
  return items_->Count();
}

Text CoreTextList::item(int32_t pIndex) const {
  // Outside the list this gives the empty text without asking the collection.
  if (pIndex < 1 || pIndex > count()) return {};
  return items_->ITEM(pIndex);
}

Text CoreTextList::join(const Text& pSeparator) const {
  return items_->list(u"", pSeparator, u"");
}

void CoreTextList::split(const Text& pText, const Text& pSeparator) {
  clear();
  // An empty separator gives a one-item list holding the whole text, even when that text is empty.
  if (pSeparator.empty()) {
    add(pText);
    return;
  }
  int32_t count = 0;
  std::vector<Text> parts;
  vix::STRING().PARSE().FIELD(pText, count, parts, pSeparator);
  // FIELD's parts are read from index 1 up to count, so element 0 is skipped.
  for (int32_t i = 1; i <= count; ++i) add(parts[static_cast<size_t>(i)]);
}

void CoreTextList::clear() {
  items_ = std::make_unique<cls_Collection>();
  items_->RULE = listrule::kEmptyAllowed;
}

Text propertyListText(cls_PropertyList& pList) {
  Text text;
  for (int32_t i = 1; i <= pList.Count(); ++i) {
    PropertyRef p = pList.ITEM(i);
    // Unnamed properties and those whose value text is empty are left out, so they do not come
    // back through fillPropertyList.
    if (!p || p->NAME().empty()) continue;
    const Text value = hPropertyValueText(p->value);
    if (value.empty()) continue;
    if (!text.empty()) text += u"\r\n";
    text += p->NAME() + u" = " + value;
  }
  return text;
}

int32_t fillPropertyList(cls_PropertyList& pList, const Text& pText, bool pClear) {
  if (pClear) pList.DATABASE().CLEAR();
  int32_t read = 0;
  size_t start = 0;
  // Running while start is at most the size means text ending in a line break still visits a final
  // empty line, and empty text is read as one empty line.
  while (start <= pText.size()) {
    size_t end = pText.find(u'\n', start);
    if (end == Text::npos) end = pText.size();
    TextView line = TextView(pText).substr(start, end - start);
    // Dropping the carriage return of CRLF line ends lets text from propertyListText read back
    // with the same names and values.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    Text name, value;
    if (hSplitProperty(line, name, value) && !name.empty()) {
      try {
        pList.value(name, Variant(), hPropertyValue(value));
        ++read;
      } catch (const VixError&) {
        // A value that does not convert is passed over like any other line that is none.
      }
    }
    start = end + 1;
  }
  return read;
}

}  // namespace vix
