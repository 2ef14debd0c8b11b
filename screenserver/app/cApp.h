// The application module of LumScreenServer: the catch-all module of the framework that starts
// the program (second instance, command line, mode, the mode's module, the toolbar) and
// answers the application-level commands "TOOLS:DRAW" and "APP:QUIT".
//
// Chosen where the suite leaves it open, or where this build differs:
// - "Another instance runs" is a per-user lock file "LumScreenServer.lock" in the user's
//   runtime folder (platform/os/InstanceLock.h), held while the process lives; a process
//   that cannot take it asks the question. A second process started anyway holds no lock.
//   Without a private runtime folder no other instance is assumed (written to standard error).
// - The command-line parser (suite/core/CommandLineParser.h) drops a leading "-" or "/" and
//   upper-cases the name, so "client", "-CLIENT" and "/Client" all choose client mode.
// - "The process ends" is the hook END (the program quits its event loop with the code;
//   tests record it; the toolbar's "QUIT" ends through it too). After a declined second
//   instance or a cancelled mode choice nothing else happens (ended is true, no mode module,
//   no toolbar); after "APP:QUIT" the core's shutdown has run first. A quit while a start-up
//   dialog waits (SIGTERM runs "APP:QUIT") ends the start once the dialog has closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "corelib/cls_PropertyList.h"
#include "platform/os/InstanceLock.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"
#include "screenserver/client/cClient.h"
#include "screenserver/server/cServer.h"
#include "suite/ombr/OmbrFramework.h"
#include "suite/ombr/OmbrModule.h"
#include "suite/ombr/cls_OmbrModuleInterface.h"

namespace vix::screenserver {

// What the program's entry hands the application module.
struct AppOptions {
  Text commandLine;      // the text after the program's file name
  ServerOptions server;  // its command line and developer flag are filled in by INIT
  ClientOptions client;
  // True when another instance of the program runs; empty: the per-user instance lock.
  std::function<bool()> otherInstance;
  // Ends the process with the exit code; empty: the event loop is quit with it.
  std::function<void(int)> end;
};

class cApp : public cls_OmbrModuleInterface, public std::enable_shared_from_this<cApp> {
 public:
  static constexpr int32_t kModeServer = 0;
  static constexpr int32_t kModeClient = 1;

  // A new catch-all module (no name) added to pOmbr's module list.
  static std::shared_ptr<cApp> create(OmbrFramework& pOmbr, AppOptions pOptions = {});
  ~cApp() override;
  cApp(const cApp&) = delete;
  cApp& operator=(const cApp&) = delete;

  int32_t MODE = kModeClient;
  cls_PropertyList PARAMETERS;

  std::shared_ptr<OmbrModule> MODULE() override { return module_; }

  void INIT();
  void MODULE_EXECUTE(OmbrFramework& pOmbr, bool& rDone, Variant& rValue, const Text& pCmd,
                      cls_PropertyList& pParameters, const Variant& pFlags) override;

  // True once the process was told to end (declined, cancelled, quit).
  bool ended() const { return ended_; }
  // Ends the process with the code (through the END hook).
  void endProcess(int pCode);

 private:
  explicit cApp(AppOptions pOptions);

  bool hOtherInstance();
  void hStartMode();
  void hQuit();

  AppOptions options_;
  std::shared_ptr<OmbrModule> module_;
  os::InstanceLock lock_;
  bool ended_ = false;
};

}  // namespace vix::screenserver
