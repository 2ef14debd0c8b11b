// What the starter's parts (the installation check, the update check with its downloads and
// the installer window) need of the running start: its mode, the command line, the settings
// and tools, the splash window's status lines, the start delay and the services' quit request.
// cls_Starter is the one implementation; the parts never see the starter object itself.
#pragma once

#include <cstdint>

#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Text.h"
#include "starter/check/cls_StarterTools.h"
#include "starter/flow/StarterVariant.h"
#include "starter/flow/cls_StarterSettings.h"

namespace vix::starter {

class StarterContext {
 public:
  virtual ~StarterContext() = default;

  // The update check's mode as the start and its command line set it, and whether the start
  // shows no status and asks nothing.
  int32_t UPDATEMODE = 0;
  bool SILENT = false;

  virtual const StarterTraits& traits() const = 0;
  // The parsed command line.
  virtual cls_PropertyList& PARAMETERS() = 0;
  virtual cls_StarterSettings& SETTINGS() = 0;
  virtual cls_StarterTools& TOOLS() = 0;

  // The splash window's action and file lines.
  virtual void SHOWACTION(const Text& pT) = 0;
  virtual void SHOWFILE(const Text& pT) = 0;
  // Counts pDelay seconds down in the action line.
  virtual void STARTDELAY(int32_t pDelay) = 0;
  // Asks the background services to quit, once per process.
  virtual void QUITSERVICES() = 0;

 protected:
  StarterContext() = default;
  StarterContext(const StarterContext&) = default;
  StarterContext& operator=(const StarterContext&) = default;
};

}  // namespace vix::starter
