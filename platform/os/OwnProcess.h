// The running process itself: its id, its working folder, and a copy of its memory map that
// lets a test see which libraries it has loaded.
#pragma once

#include <string>

namespace vix::os {

int processId();

// Makes a native folder the working folder; false when it cannot.
bool changeWorkingFolder(const std::string& pNative);

// Writes the process's memory map (/proc/self/maps) to a new or emptied file (mode 0600);
// silent: whatever cannot be read or written is left out.
void copyMemoryMap(const std::string& pNativeTarget);

}  // namespace vix::os
