// Administrator rights for the installation check: whether the user has them (the effective
// user is root) and the restart of the starter with them (through pkexec). Tests put their own
// functions in place of both.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/Text.h"

namespace vix::starter {

bool isUserAnAdmin();

// Starts pProgram (native) with administrator rights and the argument text pArguments (split by
// the Windows rules) in pFolder; the result of the request is not reported.
void restartElevated(const std::string& pProgram, const Text& pArguments, const std::string& pFolder);

struct ElevationHooks {
  std::function<bool()> isAdmin;
  std::function<void(const std::string&, const Text&, const std::string&)> restart;
};
// Replaces the functions (empty members restore the real ones); returns the previous hooks.
ElevationHooks setElevationHooks(ElevationHooks pHooks);

}  // namespace vix::starter
