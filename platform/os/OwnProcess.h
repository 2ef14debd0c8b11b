// The running process itself: its id, its working folder, whether it runs with rights it
// gained at its start, and a copy of its memory map that lets a test see which libraries it
// has loaded.
#pragma once

#include <string>

namespace vix::os {

int processId();

// The kernel runs the process in secure-execution mode (AT_SECURE): it gained rights at its
// start through file capabilities or set-id bits, so the environment of the user who started
// it must not choose what it runs.
bool secureExecution();

// Makes a native folder the working folder; false when it cannot.
bool changeWorkingFolder(const std::string& pNative);

// Writes the process's memory map (/proc/self/maps) to a new or emptied file (mode 0600);
// silent: whatever cannot be read or written is left out.
void copyMemoryMap(const std::string& pNativeTarget);

}  // namespace vix::os
