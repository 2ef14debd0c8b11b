// The start center's entry routine: the one Qt application, the window shown without waiting,
// and the event loop until the window ends the program.
#pragma once

#include <functional>

namespace vix::startcenter {

class frm_AppMain;

// pReady, when given, sees the window right before it is shown (the start-up benchmark's probe
// watches the grid's first paint through it).
int Main(int pArgc, char** pArgv, const std::function<void(frm_AppMain&)>& pReady = {});

}  // namespace vix::startcenter
