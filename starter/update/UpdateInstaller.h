// The update installation: the user's confirmation, the download of every chosen file into
// the update folder "_update\", the copy from there over the installation (the starter's own
// executable under a new numbered name), the removal of the update folder and the stamp of
// the last installed update.
//
// Decisions of this build:
// - A copy goes to a temporary name beside its target and is renamed over it, with the file
//   line's time set, so an abort or a fault never leaves half a program that the next check
//   would take as current. An executable (a target that was one, or a name ending in ".exe")
//   keeps or gets its execute permission; a replaced file keeps its permissions.
// - A new starter comes with its window module, "Apps\Starter\Bin\libvixstarterui-<stamp>.so",
//   a file line like any other; it is installed under its name in lower case (the stamps are),
//   so the starter of that build finds it whatever case the list gives, and the modules of
//   older starters beside it stay.
// - The numbered starter name is drawn at most 1,000 times; when every draw hits an existing
//   file the starter counts as a failure.
// - In quiet mode a failing copy is tried again 10 times, 1 second apart (fewer once the quiet
//   update's time is up, see UpdateChecker.h), then counts as a failure.
// - A copy that fails says why on standard error ("update file not installed: TARGET (Disk
//   full: ...)") before the retry question. That question, or the abort question after its no, closed
//   without a button (a dialog script with no line left) ends the installation as an abort
//   does: any answer but no would otherwise ask again without end.
// - When the list needs digests, a fetched file whose content does not have its line's
//   SHA-256 counts as a failed download: the "[E080]" question (not in quiet mode), deleted
//   from the update folder, counted as a failure and never installed.
// - A file address with "http://" is fetched only when plain HTTP is allowed
//   (UpdateSource); otherwise, like any other address that is not "https://",
//   its download counts as failed.
#pragma once

#include <functional>

#include "platform/runtime/Text.h"
#include "starter/flow/StarterWindows.h"
#include "starter/update/StarterDownload.h"
#include "starter/update/StarterProgress.h"
#include "starter/update/UpdateList.h"
#include "starter/update/UpdateSource.h"

namespace vix::starter {

class StarterContext;

class UpdateInstaller {
 public:
  static constexpr int kQuietRetries = 10;
  static constexpr int kNameDraws = 1000;

  UpdateInstaller(StarterContext& prStarter, StarterWindows& prWindows, StarterDownload& prDownload,
                  StarterProgress& prProgress);

  // Confirms, downloads and installs the non-empty lines of prList; true when the
  // installation ran to its end (also with failures).
  bool install(UpdateList& prList, const UpdateSource& pSource);

  // The download address of pPath below pBase ("\" to "/", then "//" to "/", ":/" to "://").
  static Text downloadAddress(const Text& pBase, const Text& pPath);
  // The whole numbers the starter's new name is drawn from (0 to 999 by default).
  std::function<int()> drawNumber;

 private:
  bool hDownload(UpdateList& prList, const UpdateSource& pSource);
  bool hInstall(UpdateList& prList);
  // True when the user wants to abort; a question closed without a button counts as that
  // only with pClosedEnds (where any other answer would repeat the retry question).
  bool hAbortQuestion(bool pClosedEnds);
  Text hStarterName();
  bool hCopy(const Text& pSource, const Text& pTarget, const Text& pStamp);

  StarterContext& starter_;
  StarterWindows& windows_;
  StarterDownload& download_;
  StarterProgress& progress_;
  bool quiet_ = false;
  int32_t failures_ = 0;
};

}  // namespace vix::starter
