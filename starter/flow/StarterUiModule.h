// The starter's window module seen from the program (StarterUi): libvixstarterui-<stamp>.so,
// found like the other support libraries and loaded the first time a window is needed; and
// the program's windows in front of it, which load it then.
//
// Decisions of this implementation:
// - The stamp is the build's, fixed when the build is configured. It is part of the module's
//   file name, so starters of different builds side by side in Apps\Starter\Bin (VixStarter-N.exe)
//   each find their own, and the module must also name it from vixStarterUiStamp(): a module
//   of another build is never opened.
// - When the module is missing, cannot be loaded or carries another stamp, the reason goes to
//   standard error once, and the starter goes on without windows: every window counts as
//   closed at once (a message without an answer, 0; a confirmation as no; a folder or an input
//   as cancelled; the chooser as left without a choice; the pending-actions window as closed,
//   which ends the start; the missing-rights window as gone on), the splash keeps its lines
//   unseen, and the update check does not run.
// - Letting events run, waiting and ending the process never load the module.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/winpath/SupportLibrary.h"
#include "starter/flow/StarterUi.h"

namespace vix::starter {

class StarterUiModule {
 public:
  // pStamp: the stamp the module must carry (this build's unless a test gives another).
  explicit StarterUiModule(std::string pStamp = stamp());
  StarterUiModule(const StarterUiModule&) = delete;
  StarterUiModule& operator=(const StarterUiModule&) = delete;

  // This build's stamp.
  static std::string stamp();
  // The module's file name for pStamp: "libvixstarterui-<stamp>.so".
  static std::string fileName(const std::string& pStamp);

  // The module's object, loaded on the first call; null when it cannot be had (reason() says why).
  StarterUi* ui();
  // The module's object when it is loaded already, else null; never loads it.
  StarterUi* loaded() const { return ui_; }
  // Why the module could not be had; empty before the first ui() and after a load.
  const std::string& reason() const { return reason_; }

  // Tests point the module at another folder before its first use.
  void setFolder(std::string pFolder) { library_.setFolder(std::move(pFolder)); }

 private:
  std::string stamp_;
  SupportLibrary library_;
  bool tried_ = false;
  StarterUi* ui_ = nullptr;
  std::string reason_;
};

// The program's windows: the module's when it can be loaded, else the answers of a closed window.
class ModuleWindows : public StarterWindows {
 public:
  explicit ModuleWindows(StarterUiModule& prModule) : module_(prModule) {}

  void systemMessage(const Text& pText, bool pErrorIcon) override;
  int32_t message(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) override;
  Text folder(const Text& pTitle) override;
  void errorMessage(const Text& pText) override;
  void text(const Text& pText, const Text& pTitle) override;
  Text inputBox(const Text& pText) override;
  int32_t confirm(const Text& pText) override;
  void appSelect(const std::vector<Text>& pLines, AppChoice& prChoice) override;
  UpdateChoice updateNeeded(std::vector<Text>& prActions) override;
  void appAdmin() override;
  std::shared_ptr<StarterDownload> downloader(StarterContext& prStarter) override;
  std::shared_ptr<StarterProgress> progress() override;
  void doEvents() override;
  void wait(double pSeconds) override;
  [[noreturn]] void endProcess(int pExitCode = 0) override;

  // The one splash window: the module's, made only when a member is first used.
  StarterSplash& splashWindow(const StarterTraits& pTraits);

 private:
  class Splash : public StarterSplash {
   public:
    Splash(StarterUiModule& prModule, StarterTraits pTraits) : module_(prModule), traits_(pTraits) {}
    void showWindow() override;
    Text line(Line pLine) override;
    void setLine(Line pLine, const Text& pText) override;

   private:
    StarterUiModule& module_;
    StarterTraits traits_;
    // The lines while no window shows them.
    std::map<Line, Text> lines_;
  };

  StarterWindows* windows();
  // Without a window a text that would have been shown goes to standard error.
  static void hUnshown(const char* pWhat, const Text& pText);

  StarterUiModule& module_;
  std::unique_ptr<Splash> splash_;
};

}  // namespace vix::starter
