// Starting programs without a shell: the program a command line names is found as Windows
// finds it, started with posix_spawn and an argument vector, and waited for while events run.
//
// Decisions of this layer:
// - A program name with a folder part ("Apps\Bin\x.exe", "/usr/bin/env") is Windows path text
//   (or a native path) and is converted by the path layer; a bare name is looked up in the
//   program's own folder, then the current folder (both without regard to case), then the
//   folders of PATH (exactly; empty and relative entries are skipped). A name without an
//   extension that is not found as it stands is also tried with ".exe", as Windows appends it.
// - A program that cannot be found raises 53, one that is found but may not be executed (no
//   execute permission, not a program file) raises 70; nothing is started then.
// - The start itself, the wait and the reaper are the operating-system layer's (os/Process.h).
// - One thread: these functions are called from the program's event thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/os/Process.h"
#include "platform/runtime/Text.h"

namespace vix {

// Native path of the program that `pProgram` names (see above).
std::string findProgram(TextView pProgram);

// The folders of PATH only (empty when none holds the name): for the platform's own tools,
// which a file of the same name in the current folder must never replace.
std::string findOnSearchPath(const std::string& pName);

// The start, the wait and the reaper of the operating-system layer, for this layer's callers.
using os::startProgram;

// A whole Windows command line: split (CommandLine.h), program found, started. An empty or
// blank command line raises 5.
// pStandardError as startProgram takes it.
pid_t startCommandLine(TextView pCommandLine, const std::string& pWorkingFolder = {},
                       int pStandardError = -1);

using os::reapReleasedChildren;
using os::releaseChild;
using os::waitForExit;

}  // namespace vix
