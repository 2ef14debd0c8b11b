#include "starter/cls_StarterWindows.h"

#include "platform/runtime/Error.h"

namespace vix {

// The installation check's two windows join later; until a check finds work, nothing shows them.
tmp_StarterWindows::UpdateChoice cls_StarterWindows::UPDATENEEDED(std::vector<Text>&) {
  throw VixError(5, "VixStarter", "the pending-actions window is not part of this build yet");
}

void cls_StarterWindows::APPADMIN() {
  throw VixError(5, "VixStarter", "the missing-rights window is not part of this build yet");
}

}  // namespace vix
