/*
 * Runs the application chooser and the lazily made splash window. The chooser is made once and
 * kept in select_; each call loads the caller's parameter, link flag and lines into it, shows it
 * modally and copies the selection, parameter and link back into prChoice. The splash is a
 * DeferredSplash whose every member goes through form(), which makes the frm_AppStarter in splash_
 * on first use.
 */
#include "starter/windows/ProgramWindows.h"

#include "platform/forms/Application.h"
#include "platform/forms/QtText.h"
#include "starter/windows/frm_AppSelect.h"
#include "starter/windows/frm_AppStarter.h"

namespace vix::starter {

void ProgramWindows::appSelect(const std::vector<Text>& pLines, AppChoice& prChoice) {
  forms::ensureApplication();
  if (!select_) select_ = std::make_unique<frm_AppSelect>([this] { endProcess(); });
  frm_AppSelect& form = *select_;
  form.PARAMETER = prChoice.parameter;
  form.LINK = prChoice.link;
  // A window loaded anew has an empty list: the lines of an earlier showing go.
  form.lst_App->clear();
  for (const Text& line : pLines) form.lst_App->addItem(toQString(line));
  form.showModal();
  prChoice.selection = form.SELECTION;
  prChoice.parameter = form.PARAMETER;
  prChoice.link = form.LINK;
}

StarterSplash& ProgramWindows::splashWindow(const StarterTraits& pTraits) {
  if (!deferred_) deferred_ = std::make_unique<DeferredSplash>(*this, pTraits);
  return *deferred_;
}

frm_AppStarter& ProgramWindows::splashForm(const StarterTraits& pTraits) {
  // The cast holds because deferred_ only ever holds the DeferredSplash that splashWindow made.
  return static_cast<DeferredSplash&>(splashWindow(pTraits)).form();
}

frm_AppStarter& ProgramWindows::DeferredSplash::form() {
  if (!owner_.splash_) {
    forms::ensureApplication();
    owner_.splash_ = std::make_unique<frm_AppStarter>(traits_, [this] { owner_.endProcess(); });
  }
  return *owner_.splash_;
}

void ProgramWindows::DeferredSplash::showWindow() {
  form().showWindow();
}

Text ProgramWindows::DeferredSplash::line(Line pLine) {
  return form().line(pLine);
}

void ProgramWindows::DeferredSplash::setLine(Line pLine, const Text& pText) {
  form().setLine(pLine, pText);
}

}  // namespace vix::starter
