// Administrator rights for the installation check: whether the user has them (the effective
// user is root) and the restart of the starter with them (through pkexec). Tests put their own
// functions in place of both.
//
// The restart asks pkexec to run the installed root starter itself, never a shell or env in
// between, under the polkit action that the suite's package installs: the action is bound to
// that program and to the hand-over word kHandOverWord as its first argument, so the
// administrator's prompt is the suite's own, names the folder, and keeps the display. pkexec
// gives the program a cleared environment (the display's two variables kept), root's home and
// root's folder; the started starter therefore takes the suite's folder from the hand-over only.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/Text.h"

namespace vix::starter {

// The first argument of an elevated run; the suite's folder (native) follows it.
inline constexpr const char* kHandOverWord = "--elevated-suite";

bool isUserAnAdmin();

// The root starter that the suite's package installs, which the polkit action names (native).
std::string installedStarter();

// Asks pkexec to run pStarter (native) as root with the hand-over of pSuite (the native suite
// folder) and the argument text pArguments (split by the Windows rules). The result of the
// request is not reported (pkexec names a starter that is not installed); a missing pkexec is
// named on standard error.
void restartElevated(const std::string& pStarter, const std::string& pSuite, const Text& pArguments);

struct ElevationHooks {
  std::function<bool()> isAdmin;
  std::function<void(const std::string&, const std::string&, const Text&)> restart;
};
// Replaces the functions (empty members restore the real ones); returns the previous hooks.
ElevationHooks setElevationHooks(ElevationHooks pHooks);

}  // namespace vix::starter
