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
// - The child gets default signal handling and an empty signal mask, whatever this process
//   ignores or blocks, and argv[0] is the native path of the program.
// - The wait lets pending events run between rounds and sleeps at most 10 ms per round; a
//   pidfd wakes it as soon as the child ends. The result is the child's exit status, or 128 +
//   the signal number for a child ended by a signal.
// - A child started without waiting is handed to the reaper (releaseChild): its pidfd is
//   watched by the event pump, so the child is collected as soon as it ends, while the program
//   idles in its event loop or pumps in a wait; never with a blocking wait, and never a child
//   that was not released (a caller's waitForExit keeps its own). Where no pidfd can be had,
//   the child is collected at the next start or wait.
// - One thread: these functions are called from the program's event thread only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

// Native path of the program that `pProgram` names (see above).
std::string findProgram(TextView pProgram);

// The folders of PATH only (empty when none holds the name): for the platform's own tools,
// which a file of the same name in the current folder must never replace.
std::string findOnSearchPath(const std::string& pName);

// Starts the program at the native path with the arguments (without the program itself),
// in `pWorkingFolder` (native; empty: this process's current folder). Raises 53, 70 or 76
// (a missing working folder) when nothing could be started. Returns the child's id.
pid_t startProgram(const std::string& pNativeProgram, const std::vector<Text>& pArguments,
                   const std::string& pWorkingFolder = {});

// A whole Windows command line: split (CommandLine.h), program found, started. An empty or
// blank command line raises 5.
pid_t startCommandLine(TextView pCommandLine, const std::string& pWorkingFolder = {});

// Waits for a child started above while events run; its exit code (128 + n for signal n).
// A child that some other part of the program has already collected gives 0.
int waitForExit(pid_t pPid);

// Hands a child that nobody waits for to the reaper.
void releaseChild(pid_t pPid);

// Collects every released child that has ended; called by the start and the wait too.
void reapReleasedChildren();

}  // namespace vix
