// A list of named entries, each a name and a list of texts: the parsed command line and the
// web server's virtual folders are kept in one.
//
// Names compare without regard to case (the suite's fixed upper-casing); entries keep the
// order in which they were added, positions count from 1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

struct CoreEntry {
  Text name;
  std::vector<Text> values;

  int32_t count() const { return static_cast<int32_t>(values.size()); }
  // The value at the position from 1; the empty text outside the list.
  Text value(int32_t pIndex = 1) const;
};

class CoreEntryList {
 public:
  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  // The entry at the position from 1; error 9 outside the list.
  const CoreEntry& item(int32_t pIndex) const;
  // The position of the first entry of that name, 0 when there is none.
  int32_t find(const Text& pName) const;
  bool exists(const Text& pName) const { return find(pName) > 0; }
  // Appends a new entry, also when one of the same name exists; its position.
  int32_t add(const Text& pName, std::vector<Text> pValues = {});
  // Adds the value to the first entry of that name, making the entry when there is none.
  void append(const Text& pName, const Text& pValue);
  void clear() { entries_.clear(); }

 private:
  std::vector<CoreEntry> entries_;
};

}  // namespace vix
