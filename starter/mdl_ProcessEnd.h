// How the starter ends its process at once, wherever it is: output flushed, no destructors,
// exit code 0. The start-up windows and the starter's own windows end the same way.
#pragma once

namespace vix {

[[noreturn]] void endProcessNow();
// The same with another exit code.
[[noreturn]] void endProcessWith(int pExitCode);

}  // namespace vix
