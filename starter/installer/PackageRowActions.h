// The actions of one row of the installer's package grid: the check that turns the row's
// items into a package state and offers the fitting actions, the installation and the removal
// of the row's items, and doing nothing; what the row shows before and after each.
//
// Decisions of this implementation:
// - The row kind's items come from the row key alone: "APP:" + name is the tree of
//   "Apps\" + name + "\", "REDIST" the tree of "Redist\", "SYS" the tree of "Libs\", the tree
//   of every system package below "Apps\" and the executables directly in the root.
// - Pending events run after the working text and after a finished action, never inside the
//   loop over the items; the window keeps its roots fixed while an action runs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime/Text.h"
#include "starter/installer/PackageRow.h"
#include "starter/installer/PackageTree.h"

namespace vix::starter {

class PackageRowActions {
 public:
  // pSystemPackages: the system package folder names, in their order; pDoEvents lets pending
  // window events run.
  PackageRowActions(PackageTree& prTree, std::vector<Text> pSystemPackages, std::function<void()> pDoEvents);

  // Runs pAction ("CHECK", "INSTALL", "REMOVE", "NONE") on the row with the key pKey; any
  // other word leaves the row alone. False only when a copy or a removal failed.
  bool hPackageProcess(PackageRow& prRow, const Text& pKey, const Text& pAction);

  // Set once an installation of the row "SYS" has been started (also when it then failed);
  // never cleared.
  bool systemUpdated() const { return systemUpdated_; }

  // The status text and the action entries that a checked row shows for a state.
  struct StateLook {
    Text status;
    std::vector<Text> entries;
  };
  static StateLook hStateLook(int32_t pState);

  // The items of a row key: folders (each with everything below it) and patterns of files
  // directly in the root.
  struct Items {
    std::vector<Text> folders;
    std::vector<Text> patterns;
  };
  Items hItems(const Text& pKey) const;

 private:
  bool hTransfer(PackageRow& prRow, const Items& pItems, bool pCopy);

  PackageTree& tree_;
  std::vector<Text> systemPackages_;
  std::function<void()> doEvents_;
  bool systemUpdated_ = false;
};

}  // namespace vix::starter
