// The starter's globals that every part reads: the suite root, the beta and NIXTAL marks and
// the process command line as the starter reads it.
#pragma once

#include <string>

#include "platform/runtime/Text.h"

namespace vix::starter {

// The suite root, always ending in a backslash once the base folder has been looked for.
inline Text gBasePath;
// A beta installation was found ("..\vixbeta.inf"); never set back.
inline bool gBeta = false;
// The command line holds "NIXTAL" (outside quotes).
inline bool gNixtal = false;
// The process command line without the program: the arguments written back by the Windows
// quoting rules, so the starter reads the text it would read on Windows.
inline Text programCommandLine;
// The suite's folder (native) that the user's starter handed to this run with administrator
// rights (Elevation.h); empty in every other run. When set it is the only root this run takes.
inline std::string handedSuite;

}  // namespace vix::starter
