// The two roots of the installer's tree operations, read afresh at every operation: the window
// implements it with the texts of its root lists (target txt_Path(0), source txt_Path(1)).
#pragma once

#include "platform/runtime/Text.h"

namespace vix::starter {

class InstallerRoots {
 public:
  virtual ~InstallerRoots() = default;
  // Windows path text ending in "\" (a native path starting with "/" is accepted too).
  virtual Text sourceRoot() = 0;
  virtual Text targetRoot() = 0;
};

}  // namespace vix::starter
