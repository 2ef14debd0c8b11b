// The starter's start-up windows as the program shows them: the system message box for the
// messages that end the start, and the dialog set for the base folder's question, its folder
// choice and its error, and for the help text. Every window goes through the dialog host, so
// a dialog script (or a test's scripted host) answers them. It also owns the starter's windows
// that live as long as the process: the one chooser, which keeps its members between showings,
// the one splash window and the one missing-rights window; the pending-actions window is made
// anew for every call.
#pragma once

#include <functional>
#include <memory>

#include "starter/flow/StarterSplash.h"
#include "starter/flow/StarterVariant.h"
#include "starter/flow/StarterWindows.h"

namespace vix::starter {

class frm_AppAdmin;
class frm_AppSelect;
class frm_AppStarter;

class ProgramWindows : public StarterWindows {
 public:
  // pEnd ends the process and must not return; without one the process exits at once with
  // code 0, its output flushed.
  explicit ProgramWindows(std::function<void()> pEnd = {});
  ~ProgramWindows() override;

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

  // The one splash window; later calls give the same window whatever pTraits say. The form
  // itself (and with it the window system) is made only when a member is first used, so a
  // silent start and the root copy's hand-over never pay for it. Its close button ends the
  // process through endProcess.
  StarterSplash& splashWindow(const StarterTraits& pTraits);
  // The splash's form, made now if it is not made yet (with pTraits when splashWindow was never
  // called).
  frm_AppStarter& splashForm(const StarterTraits& pTraits = {});

 private:
  class DeferredSplash : public StarterSplash {
   public:
    DeferredSplash(ProgramWindows& prOwner, StarterTraits pTraits) : owner_(prOwner), traits_(pTraits) {}
    void showWindow() override;
    Text line(Line pLine) override;
    void setLine(Line pLine, const Text& pText) override;
    frm_AppStarter& form();

   private:
    ProgramWindows& owner_;
    StarterTraits traits_;
  };

  std::function<void()> end_;
  std::unique_ptr<DeferredSplash> deferred_;
  std::unique_ptr<frm_AppSelect> select_;
  std::unique_ptr<frm_AppStarter> splash_;
  std::unique_ptr<frm_AppAdmin> admin_;
};

}  // namespace vix::starter
