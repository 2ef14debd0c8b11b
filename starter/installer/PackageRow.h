// One row of the installer's package grid as a package action sees it: the status text, the
// check state kept with it, and the entries of the row's action list.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"

namespace vix::starter {

class PackageRow {
 public:
  virtual ~PackageRow() = default;
  virtual void statusText(const Text& pText) = 0;
  virtual Text statusText() const = 0;
  // Empty while the row has not been checked, else the state "1" to "4".
  virtual void checkState(const Text& pState) = 0;
  virtual Text checkState() const = 0;
  // Replaces the action entries; the first one (if any) is selected.
  virtual void actionEntries(const std::vector<Text>& pEntries) = 0;
  virtual std::vector<Text> actionEntries() const = 0;
  virtual Text selectedEntry() const = 0;
};

}  // namespace vix::starter
