/*
 * Shows the installation check's two modal windows: the pending-actions window, made anew on each
 * call, and the missing-rights window, kept in admin_ once made.
 */
#include "starter/windows/ProgramWindows.h"

#include "platform/forms/Application.h"
#include "starter/windows/frm_AppAdmin.h"
#include "starter/windows/frm_AppUpdateNeeded.h"

namespace vix::starter {

StarterWindows::UpdateChoice ProgramWindows::updateNeeded(std::vector<Text>& prActions) {
  forms::ensureApplication();
  frm_AppUpdateNeeded form;
  form.ACTIONS = prActions;
  form.showModal();
  // The window may edit the list, so the caller gets back whatever ACTIONS holds after the modal
  // run.
  prActions = std::move(form.ACTIONS);
  return UpdateChoice{form.RETRY, form.OK};
}

void ProgramWindows::appAdmin() {
  forms::ensureApplication();
  if (!admin_) admin_ = std::make_unique<frm_AppAdmin>([this] { endProcess(); });
  admin_->showModal();
}

}  // namespace vix::starter
