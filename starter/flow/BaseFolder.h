// The search for the suite root, the folder that holds "VixRoot.inf": from the command line,
// the environment, the registry or the folder above the current one; sets gBasePath and gBeta.
//
// Decisions of this implementation:
// - The developer folder that "-DEV" selects is the setting VIX_DEV_ROOT, default
//   "J:\Projekte\VixSuite\".
// - Root values given natively ("/srv/vix") on the command line, in the environment or in the
//   registry are accepted and converted to Windows path text; others are used as they stand.
// - A run with administrator rights that was handed the suite's folder (handedSuite) takes
//   that folder and nothing else: no root word of the command line, no environment, no
//   registry value; without the marker file there it ends with a message instead of asking.
// - The words "-LOCALROOT", "-BASEPATH" and "-DEV" count only outside double quotes, so a
//   quoted document path never chooses the root.
#pragma once

#include "platform/runtime/Text.h"
#include "starter/flow/StarterWindows.h"

namespace vix::starter {

class BaseFolder {
 public:
  // pWindows is used only with pShowErrors; it must then be given.
  BaseFolder(Text pCommandLine, StarterWindows* pWindows);

  // True when the root (found or chosen) holds the marker file.
  bool GETBASEPATH(bool pShowErrors, bool pChangeDir);

  // The first steps alone: the beta test and the candidate, without its trailing backslash
  // added (sets gBeta).
  Text candidate();

  // The cut of a root taken from the command line: a quoted text, or the text up to a blank.
  static Text hCut(const Text& pText);

 private:
  Text hParentFolder();
  bool hFolderLoop();

  Text commandLine_;
  StarterWindows* windows_;
};

}  // namespace vix::starter
