// The update check: asks the update server whether newer files of the suite exist, reads its
// answer and chooses the files this installation needs, then hands them to the installation
// (UpdateInstaller).
//
// Decisions of this build:
// - No answer at all (HTTPS, and HTTP when it is allowed) ends the check with the "[E076]"
//   error (not in quiet mode) and leaves the update folder as it was: an unreachable server
//   is no proof that the installation is current, and files already fetched stay for the next
//   run. Without a host name there is no query and so no answer.
// - A file line whose path would leave the suite root (UpdateList::refusal) is not
//   needed; it is named on standard error.
// - When the installation trusts update keys (UpdateTrust), an answer that is not signed by
//   one of them, has expired or is older than one accepted before is refused before any file
//   is fetched: its reason goes to standard error and, unless in quiet mode, the "[E081]"
//   error dialog is shown. A file line without its "sha256:" digest is then not needed.
// - The trust is read before the query. A store that cannot tell whether keys are trusted, or
//   which list stamp was accepted, refuses the check the same way, and nothing is fetched.
// - With keys trusted, an "ERR:" answer is shown ("[E078]") only when it is signed and valid
//   by the same rule (its words without the signature and EXPIRES lines); otherwise it is
//   refused as above.
// - The answer is held in memory and bounded (DownloadSetup::kMostReplyBytes); a larger one
//   fails as no answer.
// - A file line whose size is negative or above 2 GiB less one byte is a failed download of
//   the installation ("[E080]" unless quiet); the sizes are added up in 64 bits.
// - A quiet check (and its installation) has one bound in all, downloadSetup().quietWhole
//   (10 minutes): past it the running transfer ends and none starts, every download left fails
//   as one from an unreachable server does, and the copies stop waiting for a busy file.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"
#include "starter/flow/StarterWindows.h"
#include "starter/update/StarterDownload.h"
#include "starter/update/StarterProgress.h"
#include "starter/update/UpdateList.h"
#include "starter/update/UpdateSource.h"

namespace vix::starter {

class StarterContext;

class UpdateChecker {
 public:
  UpdateChecker(StarterContext& prStarter, StarterWindows& prWindows, StarterDownload& prDownload,
                StarterProgress& prProgress);

  // The whole check and installation; true when the installation ran to its end.
  bool UPDATECHECK();

  // The upper-case names of the folders below the suite root's "Apps\".
  static std::vector<Text> localApplications();
  // The "[E081]" message of a refused answer.
  static const char16_t* const kUntrusted;
  // The query over HTTPS, then (when allowed) over HTTP; empty when neither answered.
  Text query(const UpdateSource& pSource);
  // Chooses the needed and fetched lines of prList against pApplications and the last
  // installed update; false when the user aborted.
  bool select(UpdateList& prList, const std::vector<Text>& pApplications);

 private:
  Text hFetch(const Text& pAddress);

  StarterContext& starter_;
  StarterWindows& windows_;
  StarterDownload& download_;
  StarterProgress& progress_;
};

}  // namespace vix::starter
