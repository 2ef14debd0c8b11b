// How the starter ends its process at once, wherever it is: output flushed and the log lines of
// the windows still open written, no destructors, exit code 0. The start-up windows and the
// starter's own windows end the same way.
//
// Under the test setting VIX_STARTER_MAPS (a folder) every starter process leaves the map of
// its address space there as "<pid>.maps" when it ends, so a test can see which libraries a
// start loaded.
#pragma once

namespace vix::starter {

[[noreturn]] void endProcessNow();
// The same with another exit code.
[[noreturn]] void endProcessWith(int pExitCode);

// Writes the process's map where VIX_STARTER_MAPS says; nothing without it.
void leaveProcessMap();

}  // namespace vix::starter
