// The system wrapper SYSTEM of the API root: who and where the program runs, the system's
// version and memory size, and the requests to shut down, restart or log off.
//
// Decisions of this implementation:
// - USER is the account name of the real user id from the password database; COMPUTER the
//   host name up to its first "."; OS the kernel release's major and minor number ("6.1");
//   NT is true (false only when the kernel cannot be asked).
// - SHUTDOWN, REBOOT and LOGOFF go through the power interface (PowerControl.h: logind);
//   pForce ignores what holds the action up. The outcome is not reported.
// - MEMORY measures in 64 bits (MemorySource.h). The byte count saturates at 2147483647
//   instead of wrapping above 2 GiB; megabytes and their snapping come from the 64-bit value.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"
#include "winui/services/cls_API.h"

namespace vix {

class cls_APISystem {
 public:
  Text USER();
  Text COMPUTER();

  // The X server's screen saver: on when its timeout is above 0; false without a server.
  // Switching holds for the running session only. Defined with the windows, in vix_winui
  // (winui/cls_APISystemScreenSaver.cpp), as it needs the X server.
  bool SCREENSAVER();
  void SCREENSAVER(bool pActive);

  void SHUTDOWN(bool pForce = false);
  void REBOOT(bool pForce = false);
  void LOGOFF(bool pForce = false);

  Text OS();
  bool NT();
  // The override values of the registry when one is 1 or more, else the physical memory in
  // megabytes (snapped to the usual sizes) or bytes.
  int32_t MEMORY(bool pOnlyMegabytes = true);
};

}  // namespace vix
