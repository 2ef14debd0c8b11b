// The one starter object: its public settings, the parsed command line and the start-up
// dispatch between the hand-over, the installer window and the main flow.
#pragma once

#include <cstdint>
#include <memory>

#include "corelib/cls_PropertyList.h"
#include "starter/StarterVariant.h"
#include "starter/tmp_StarterWindows.h"
#include "suite/ombr/cls_DB.h"

namespace vix {

class cls_Starter {
 public:
  // The way RUN goes on after the scan.
  enum class Road { handOver, installer, mainFlow };

  cls_Starter(StarterTraits pTraits, tmp_StarterWindows& prWindows);

  int32_t UPDATEMODE = 0;
  bool SILENT = false;
  cls_PropertyList& PARAMETERS();
  const StarterTraits& TRAITS() const { return traits_; }

  // Scans gCommandLine into PARAMETERS and chooses the road by pProgramName, the running
  // executable's name without its extension. On the main road it looks for the base folder
  // (with messages, changing into it) and sets gNixtal and SILENT from the raw command line.
  // The hand-over road runs PRESTARTER, which never returns.
  Road RUN(const Text& pProgramName);

  // Shows the help text in the text dialog under "Info:"; returns when it is closed.
  void HELP();

  // Creates a new database object and opens the application database below the current folder
  // (the suite root), replacing the previous object. When the class cannot be created, or the
  // database cannot be opened, the starter goes on without it (DATABASE gives nothing).
  void APPDB();
  const std::shared_ptr<cls_DB>& DATABASE() const { return database_; }
  // Where libvixombr.so is loaded from (native; empty: the program's own folder).
  std::string databaseLibraryFolder;

 private:
  StarterTraits traits_;
  tmp_StarterWindows& windows_;
  std::shared_ptr<cls_PropertyList> parameters_;
  std::shared_ptr<cls_DB> database_;
};

}  // namespace vix
