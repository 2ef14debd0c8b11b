#include "starter/windows/ProgramWindows.h"

#include "platform/forms/Application.h"
#include "platform/forms/QtText.h"
#include "starter/windows/frm_AppSelect.h"
#include "starter/windows/frm_AppStarter.h"

namespace vix {

void ProgramWindows::APPSELECT(const std::vector<Text>& pLines, AppChoice& prChoice) {
  forms::ensureApplication();
  if (!select_) select_ = std::make_unique<frm_AppSelect>([this] { ENDPROCESS(); });
  frm_AppSelect& form = *select_;
  form.PARAMETER = prChoice.PARAMETER;
  form.LINK = prChoice.LINK;
  // A window loaded anew has an empty list: the lines of an earlier showing go.
  form.lst_App->clear();
  for (const Text& line : pLines) form.lst_App->addItem(toQString(line));
  form.showModal();
  prChoice.SELECTION = form.SELECTION;
  prChoice.PARAMETER = form.PARAMETER;
  prChoice.LINK = form.LINK;
}

StarterSplash& ProgramWindows::SPLASH(const StarterTraits& pTraits) {
  if (!deferred_) deferred_ = std::make_unique<DeferredSplash>(*this, pTraits);
  return *deferred_;
}

frm_AppStarter& ProgramWindows::SPLASHFORM(const StarterTraits& pTraits) {
  return static_cast<DeferredSplash&>(SPLASH(pTraits)).form();
}

frm_AppStarter& ProgramWindows::DeferredSplash::form() {
  if (!owner_.splash_) {
    forms::ensureApplication();
    owner_.splash_ = std::make_unique<frm_AppStarter>(traits_, [this] { owner_.ENDPROCESS(); });
  }
  return *owner_.splash_;
}

void ProgramWindows::DeferredSplash::SHOW() {
  form().SHOW();
}

Text ProgramWindows::DeferredSplash::LINE(Line pLine) {
  return form().LINE(pLine);
}

void ProgramWindows::DeferredSplash::SETLINE(Line pLine, const Text& pText) {
  form().SETLINE(pLine, pText);
}

}  // namespace vix
