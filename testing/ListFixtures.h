// Small helpers of the list tests: a list filled without rules, and its items as a vector.
#pragma once

#include <vector>

#include "corelib/cls_Collection.h"
#include "corelib/cls_CollectionInt.h"

namespace vix::testing {

// The items are appended without any rule, so a test starts from exactly these slots.
inline void fill(cls_Collection& c, int32_t rule, const std::vector<Text>& items) {
  c.RULE = rule;
  for (const Text& t : items) c.ADDQUICK(t);
}
inline void fill(cls_CollectionInt& c, int32_t rule, const std::vector<int32_t>& items) {
  c.RULE = rule;
  for (int32_t v : items) c.ADDUQICK(v);
}

template <class List>
auto itemsOf(const List& c) {
  std::vector<decltype(c.ITEM(1))> out;
  for (int32_t i = 1; i <= c.Count(); ++i) out.push_back(c.ITEM(i));
  return out;
}

}  // namespace vix::testing
