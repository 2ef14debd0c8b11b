#include "starter/cls_StarterWindows.h"

#include "platform/runtime/Error.h"

namespace vix {

// The chooser window joins with the splash window; until then SELECT cannot show it.
void cls_StarterWindows::APPSELECT(const std::vector<Text>&, AppChoice&) {
  throw VixError(5, "VixStarter", "the application chooser is not part of this build yet");
}

}  // namespace vix
