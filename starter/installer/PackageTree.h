// What one package action asks of the tree operations between the installer's two roots: the
// state of a folder item or a root pattern, the combination of states, and the copy and the
// removal of an item's files. The installer window hands its real tree operations in; tests
// hand in a recorder.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix::starter {

class PackageTree {
 public:
  virtual ~PackageTree() = default;
  // States: 1 not installed, 2 not in the source, 3 installed, 4 update possible.
  virtual int32_t checkFolder(const Text& pFolder) = 0;
  virtual int32_t checkFiles(const Text& pPattern, bool pRecurse) = 0;
  // The state so far (-1 for none yet) combined with the next item's state.
  virtual int32_t resultCombine(int32_t pR1, int32_t pR2) = 0;
  // False when the user gave up in an error box; files already handled stay as they are.
  virtual bool filesCopy(const Text& pPattern, bool pRecurse) = 0;
  virtual bool filesRemove(const Text& pPattern, bool pRecurse) = 0;
};

}  // namespace vix::starter
