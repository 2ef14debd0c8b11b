// The one starter object: its public settings, the parsed command line and the start-up
// dispatch between the hand-over, the installer window and the main flow.
#pragma once

#include <cstdint>
#include <memory>

#include "corelib/cls_PropertyList.h"
#include "starter/StarterVariant.h"
#include "starter/tmp_StarterWindows.h"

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

 private:
  StarterTraits traits_;
  tmp_StarterWindows& windows_;
  std::shared_ptr<cls_PropertyList> parameters_;
};

}  // namespace vix
