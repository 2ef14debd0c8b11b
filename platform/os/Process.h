// Programs started without a shell: posix_spawn with an argument vector, waited for while the
// event pump runs, and children nobody waits for collected by a reaper as soon as they end.
//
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

namespace vix::os {

// Starts the program at the native path with the arguments (without the program itself),
// in `pWorkingFolder` (native; empty: this process's current folder). Raises 53, 70 or 76
// (a missing working folder) when nothing could be started. Returns the child's id.
// pStandardError: a descriptor that becomes the child's standard error (-1: this process's).
pid_t startProgram(const std::string& pNativeProgram, const std::vector<Text>& pArguments,
                   const std::string& pWorkingFolder = {}, int pStandardError = -1);

// What a child writes on its standard error, kept in an anonymous memory file so that its
// caller can show the reason of a failure once the child has ended. Without such a file
// (fd() -1) the child writes to this process's standard error.
class CaughtOutput {
 public:
  CaughtOutput();
  int fd() const { return fd_; }
  // The bytes written so far (the first pMax of them, where a cause comes), all of them passed
  // on to this process's own standard error, where they would have gone; then empties the file.
  std::string take(size_t pMax = 4096);
  ~CaughtOutput();
  CaughtOutput(const CaughtOutput&) = delete;
  CaughtOutput& operator=(const CaughtOutput&) = delete;

 private:
  int fd_ = -1;
};

// Waits for a child started above while events run; its exit code (128 + n for signal n).
// A child that some other part of the program has already collected gives 0.
int waitForExit(pid_t pPid);

// Hands a child that nobody waits for to the reaper.
void releaseChild(pid_t pPid);

// Collects every released child that has ended; called by the start and the wait too.
void reapReleasedChildren();

}  // namespace vix::os
