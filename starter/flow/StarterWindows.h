// What the starter shows, how it waits and how it ends the process: the system message box,
// the dialogs and the chooser, and the update check's download driver and progress dialog,
// behind one interface, so that the starter runs without windows in tests (and the program
// loads its window module only when it shows one).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/Text.h"
#include "starter/update/StarterDownload.h"
#include "starter/update/StarterProgress.h"

namespace vix::starter {

class StarterContext;

class StarterWindows {
 public:
  virtual ~StarterWindows() = default;
  // The system message box with an OK button, with the error icon or with none.
  virtual void systemMessage(const Text& pText, bool pErrorIcon) = 0;
  // The message dialog: its button code (6 yes, 7 no, 0 closed).
  virtual int32_t message(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) = 0;
  // The folder dialog: a folder ending in a backslash, empty when cancelled.
  virtual Text folder(const Text& pTitle) = 0;
  // The error dialog.
  virtual void errorMessage(const Text& pText) = 0;
  // The text dialog with a long text under a title; returns when it is closed.
  virtual void text(const Text& pText, const Text& pTitle) = 0;
  // The input dialog with its standard title: the entered text, empty when cancelled.
  virtual Text inputBox(const Text& pText) = 0;
  // The confirmation dialog with its standard title: 6 yes, 7 no.
  virtual int32_t confirm(const Text& pText) = 0;
  // The application chooser, shown modally: its list gets pLines; parameter and link are shown
  // on opening and read back with selection when the window is unloaded. The one chooser keeps
  // its members between showings. Its abort button ends the process.
  struct AppChoice {
    Text selection;
    Text parameter;
    bool link = false;
  };
  virtual void appSelect(const std::vector<Text>& pLines, AppChoice& prChoice) = 0;
  // The pending-actions window of one check pass, a new one each time: lists prActions (the
  // installation check's entries, fields separated by "/"); the user's choice comes back as
  // retry and ok, and choosing ignore empties prActions.
  struct UpdateChoice {
    bool retry = false;
    bool ok = false;
  };
  virtual UpdateChoice updateNeeded(std::vector<Text>& prActions) = 0;
  // The missing-rights window: returns when the user goes on (or closes it); its other choices
  // end the process, the restart with administrator rights included.
  virtual void appAdmin() = 0;
  // The update check's download driver for prStarter and its progress dialog, made anew for
  // each call; null where neither can be shown (the update check then does not run).
  virtual std::shared_ptr<StarterDownload> downloader(StarterContext& prStarter) = 0;
  virtual std::shared_ptr<StarterProgress> progress() = 0;
  // Lets pending window events run once.
  virtual void doEvents() = 0;
  // Waits pSeconds while window events run.
  virtual void wait(double pSeconds) = 0;
  // Ends the process with the exit code; never returns.
  [[noreturn]] virtual void endProcess(int pExitCode = 0) = 0;
};

}  // namespace vix::starter
