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
// The started starter's working folder is the folder the choosing pass started from.
#pragma once

#include "platform/runtime/Text.h"
#include "starter/tmp_StarterWindows.h"

namespace vix {

class cls_HandOver {
 public:
  // pRootFolder: the running root copy's folder as Windows path text, ending in a backslash.
  cls_HandOver(Text pCommandLine, Text pRootFolder, tmp_StarterWindows& prWindows);

  // Chooses, starts and ends the process; never returns.
  [[noreturn]] void PRESTARTER();

  // The name of the newest starter file below pFolder + "Apps\Starter\Bin\", the first listed
  // of equal times; empty when there is none.
  static Text CHOOSE(const Text& pFolder);
  // Starts pFolder + "Apps\Starter\Bin\" + pName with the command line in pFolder, without
  // waiting. False when it could not be started.
  static bool START(const Text& pFolder, const Text& pName, const Text& pCommandLine);

 private:
  Text commandLine_;
  Text rootFolder_;
  tmp_StarterWindows& windows_;
};

}  // namespace vix
