// The one starter object: its public settings, the parsed command line and the start-up
// dispatch between the hand-over, the installer window and the main flow.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "corelib/cls_PropertyList.h"
#include "starter/check/cls_StarterTools.h"
#include "starter/flow/AppLaunch.h"
#include "starter/flow/StarterCommand.h"
#include "starter/flow/StarterContext.h"
#include "starter/flow/StarterSplash.h"
#include "starter/flow/StarterVariant.h"
#include "starter/flow/StarterWindows.h"
#include "starter/flow/cls_StarterSettings.h"
#include "starter/update/StarterDownload.h"
#include "starter/update/StarterProgress.h"
#include "suite/ombr/cls_DB.h"

namespace vix::starter {

class cls_Starter : public StarterContext {
 public:
  // The way RUN goes on after the scan.
  enum class Road { handOver, installer, mainFlow };

  // pSplash: the splash window; without one the starter shows no status at all.
  cls_Starter(StarterTraits pTraits, StarterWindows& prWindows, StarterSplash* pSplash = nullptr);

  cls_PropertyList& PARAMETERS() override;
  cls_StarterSettings& SETTINGS() override;
  cls_StarterTools& TOOLS() override;
  const StarterTraits& traits() const override { return traits_; }

  // Scans programCommandLine into PARAMETERS and chooses the road by pProgramName, the running
  // executable's name without its extension. On the main road it looks for the base folder
  // (with messages, changing into it) and sets gNixtal and SILENT from the raw command line.
  // The hand-over road runs PRESTARTER, which never returns.
  Road RUN(const Text& pProgramName);

  // The main flow on the suite root: records the start, reads the command line, shows the
  // splash window, carries out a command or prepares an application and hands over to the
  // launch. Ends the process on every path but one: after the message that no application
  // opens a given document it returns.
  void X();

  // The update check; true when updates were installed to the end.
  bool UPDATECHECK();
  // How the update check downloads and shows its progress: the windows' download driver and
  // progress dialog (StarterWindows), taken at the first check, unless set here before.
  void setDownloader(std::shared_ptr<StarterDownload> pDownloader) { downloader_ = std::move(pDownloader); }
  void setProgress(std::shared_ptr<StarterProgress> pProgress) { progress_ = std::move(pProgress); }
  const std::shared_ptr<StarterDownload>& downloader() const { return downloader_; }
  // The installation check; a step that fails ends it without a message.
  void SYSTEMUPDATE();
  // Asks the background services to quit, once per process: the time in the current user's
  // "Software\Morvane\Config\QuitNow", then 8 seconds for them to go. VixStarterAlt makes no
  // such request.
  void QUITSERVICES() override;

  // The splash window's three lines; nothing at all while SILENT is set. SHOWACTION and
  // SHOWFILE let events run once when the text changes, so it is painted at once.
  void SHOWAPP(const Text& pT);
  void SHOWACTION(const Text& pT) override;
  void SHOWFILE(const Text& pT) override;
  // Counts pDelay seconds down in the action line (waiting also while SILENT).
  void STARTDELAY(int32_t pDelay) override;

  // How the launch starts the application (the real start unless another is set here).
  void setRunner(AppLaunch::Runner pRunner) { runner_ = std::move(pRunner); }

  // Shows the help text in the text dialog under "Info:"; returns when it is closed.
  void HELP();

  // Creates a new database object and opens the application database below the current folder
  // (the suite root), replacing the previous object. When the class cannot be created, or the
  // database cannot be opened, the starter goes on without it (database() gives nothing).
  void APPDB();
  const std::shared_ptr<cls_DB>& database() const { return database_; }
  // Where libvixombr.so is loaded from (native; empty: along the library search path).
  std::string databaseLibraryFolder;

 private:
  StarterTraits traits_;
  void hRecordStart();
  std::vector<Text> hChooserLines();
  void hStatusLine(StarterSplash::Line pLine, const Text& pT);

  StarterWindows& windows_;
  StarterSplash* splash_;
  std::shared_ptr<cls_PropertyList> parameters_;
  std::shared_ptr<cls_StarterSettings> settings_;
  std::shared_ptr<cls_StarterTools> tools_;
  bool quitRequested_ = false;
  std::shared_ptr<StarterDownload> downloader_;
  std::shared_ptr<StarterProgress> progress_;
  AppLaunch::Runner runner_;
  std::shared_ptr<cls_DB> database_;
};

}  // namespace vix::starter
