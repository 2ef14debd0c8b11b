#include "suite/core/CoreSystem.h"

#include "platform/runtime/Error.h"
#include "platform/winpath/ProcessStart.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APISystem.h"

namespace vix {

CoreSystem& Core::machine() {
  static CoreSystem part;
  return part;
}

Text CoreSystem::computer() {
  return API().SYSTEM().COMPUTER();
}

bool CoreSystem::openUrl(const Text& pAddress) {
  const Text address = trim(pAddress);
  if (address.empty() || address.front() == u'-') return false;
  const std::string opener = findOnSearchPath("xdg-open");
  if (opener.empty()) return false;
  try {
    releaseChild(startProgram(opener, {address}));
    return true;
  } catch (const VixError&) {
    return false;
  }
}

}  // namespace vix
