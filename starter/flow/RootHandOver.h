// The hand-over of the root copy "VixStarter.exe": it starts the newest starter file in
// "Apps\Starter\Bin\" with the same command line and ends the process.
//
// Mended against the old behaviour:
// - The first pass looks below the folder of the running root copy, not below the current
//   folder (a document opened from its own folder would otherwise run a planted
//   "Apps\Starter\Bin\x.exe" there); a level of "Apps\Starter\Bin\" that is missing counts as
//   finding nothing instead of listing whatever folder is current.
// - A file named "VixStarter" with any extension (any case) is never chosen: it would hand over
//   to itself without end.
// - An elevated run (handedSuite set) chooses only in the folder it was handed and hands that
//   folder on to the working copy.
// The started starter's working folder is the folder the choosing pass started from.
// - An unattended installer run ("-INSTALLER" or "-SYNC" in the line and a "SYNC" entry among
//   its parameters) reports to its caller: the root copy waits for the working copy and ends
//   with the working copy's exit code (1 when it could not be started). Every other hand-over
//   ends at once with 0, whatever the working copy does then.
// - When no starter file is found (after the message) or the one chosen cannot be started, the
//   process ends with 1: a script that ran the root copy learns that nothing was started.
#pragma once

#include <functional>

#include "platform/runtime/Text.h"
#include "starter/flow/StarterWindows.h"

namespace vix::starter {

class RootHandOver {
 public:
  // pRootFolder: the running root copy's folder as Windows path text, ending in a backslash.
  // pEnd ends the process with an exit code after a waited-for hand-over; empty: the process
  // ends at once with that code.
  RootHandOver(Text pCommandLine, Text pRootFolder, StarterWindows& prWindows,
               std::function<void(int)> pEnd = {});

  // Chooses, starts and ends the process; never returns.
  [[noreturn]] void PRESTARTER();

  // The name of the newest starter file below pFolder + "Apps\Starter\Bin\", the first listed
  // of equal times; empty when there is none.
  static Text choose(const Text& pFolder);
  // Starts pFolder + "Apps\Starter\Bin\" + pName with the command line in pFolder, without
  // waiting. False when it could not be started.
  static bool start(const Text& pFolder, const Text& pName, const Text& pCommandLine);
  // The same, waiting for the started starter: its exit code, -1 when nothing was started.
  static int startWait(const Text& pFolder, const Text& pName, const Text& pCommandLine);
  // Whether the hand-over of this command line waits for the working copy.
  static bool waits(const Text& pCommandLine);

 private:
  Text commandLine_;
  Text rootFolder_;
  StarterWindows& windows_;
  std::function<void(int)> end_;
};

}  // namespace vix::starter
