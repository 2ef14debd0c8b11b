// The running program as the file system knows it: the native path of its executable, the
// folder that holds it and its name; what the suite's programs are called and look beside.
#pragma once

#include <string>

namespace vix::os {

// Native path of the running executable; empty when the system does not tell it.
std::string programPath();
// Its folder with a trailing slash; empty when the path is not known.
std::string programFolder();
// Its file name without folder and extension ("VixStarter"); empty when the path is not known.
std::string programName();

}  // namespace vix::os
