// One row of the installer's package grid as a package action sees it: the status text, the
// check state kept with it, and the entries of the row's action list.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

class PackageRow {
 public:
  virtual ~PackageRow() = default;
  virtual void STATUS(const Text& pText) = 0;
  virtual Text STATUS() const = 0;
  // Empty while the row has not been checked, else the state "1" to "4".
  virtual void STATE(const Text& pState) = 0;
  virtual Text STATE() const = 0;
  // Replaces the action entries; the first one (if any) is selected.
  virtual void ENTRIES(const std::vector<Text>& pEntries) = 0;
  virtual std::vector<Text> ENTRIES() const = 0;
  virtual Text SELECTED() const = 0;
};

}  // namespace vix
