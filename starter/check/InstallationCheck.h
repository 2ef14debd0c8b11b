// The installation check: brings the system components in line with the component files
// below "Libs\" — copies, (re)registrations, registry imports and installer packages — in a
// check pass that lists what is pending, the two windows that let the user decide, and an
// execution pass.
//
// Decisions of this build:
// - The component files are read through the suite root's folder descriptors (ComponentTree):
//   nothing outside the suite's tree is listed, dated, deleted, copied or imported, however the
//   tree's links point; the execution pass opens each source again inside the tree.
// - Copies keep the source's modification time and are written beside the target and renamed
//   over it; "REGISTER" unregisters only once that copy is complete, so a failed copy never
//   leaves a component unregistered or half written.
// - An installer package's stamp is stored only when the installer ended with success (0, or
//   3010 and 1641 for "restart required"), so a failed package is tried again. A registry file
//   whose import succeeded stores its stamp in the same way; otherwise every start would ask
//   the background services to quit and show the pending-actions window again.
// - A ".so" file is handled as a "DLL": it is this platform's support library, which the
//   programs find in the system folder, so it follows the folder mode as a DLL does.
// - An import that fails (regedit.exe's exit code, with the last line it wrote on standard error
//   as the reason) or a stamp that the machine hive refuses (a store that another process holds
//   busy among the causes) is not lost on standard error: the pending-actions window shows it
//   again as a warning with its reason, and the action stays pending for the next check.
// - The developer's machine is the user named by VIX_DEV_USER (default "TOBRIN") or the
//   existence of the file VIX_DEV_MARKER names (no default: no marker test without it).
#pragma once

#include <vector>

#include "platform/runtime/Text.h"
#include "starter/flow/StarterWindows.h"

namespace vix::starter {

class StarterContext;

class InstallationCheck {
 public:
  InstallationCheck(StarterContext& prStarter, StarterWindows& prWindows);

  // The whole check; raises when a step fails (the caller goes on without a message).
  void SYSTEMUPDATE();

  // One check pass: the pending entries "KIND/source[/target]" in examination order.
  std::vector<Text> check();
  // Carries the entries out, then the closing texts. Returns an "ERROR" entry for each import
  // or stamp that the machine hive did not take (the closing texts are left out then).
  std::vector<Text> execute(const std::vector<Text>& pActions);

  static bool developerMachine();

 private:
  Text hStamp(const Text& pFile);
  static Text hInstalledStampKey(const Text& pFile);

  StarterContext& starter_;
  StarterWindows& windows_;
};

}  // namespace vix::starter
