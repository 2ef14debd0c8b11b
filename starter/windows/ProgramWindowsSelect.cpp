#include "starter/windows/ProgramWindows.h"

#include "platform/forms/Application.h"
#include "starter/windows/frm_AppSelect.h"
#include "starter/windows/frm_AppStarter.h"

namespace vix {

void cls_StarterWindows::APPSELECT(const std::vector<Text>& pLines, AppChoice& prChoice) {
  forms::ensureApplication();
  if (!select_) select_ = std::make_unique<frm_AppSelect>([this] { ENDPROCESS(); });
  frm_AppSelect& form = *select_;
  form.PARAMETER = prChoice.PARAMETER;
  form.LINK = prChoice.LINK;
  // A window loaded anew has an empty list: the lines of an earlier showing go.
  form.lst_App->clear();
  for (const Text& line : pLines) form.lst_App->addItem(QString::fromStdU16String(line));
  form.showModal();
  prChoice.SELECTION = form.SELECTION;
  prChoice.PARAMETER = form.PARAMETER;
  prChoice.LINK = form.LINK;
}

tmp_StarterSplash& cls_StarterWindows::SPLASH(const StarterTraits& pTraits) {
  if (!deferred_) deferred_ = std::make_unique<DeferredSplash>(*this, pTraits);
  return *deferred_;
}

frm_AppStarter& cls_StarterWindows::SPLASHFORM(const StarterTraits& pTraits) {
  return static_cast<DeferredSplash&>(SPLASH(pTraits)).form();
}

frm_AppStarter& cls_StarterWindows::DeferredSplash::form() {
  if (!owner_.splash_) {
    forms::ensureApplication();
    owner_.splash_ = std::make_unique<frm_AppStarter>(traits_, [this] { owner_.ENDPROCESS(); });
  }
  return *owner_.splash_;
}

void cls_StarterWindows::DeferredSplash::SHOW() {
  form().SHOW();
}

Text cls_StarterWindows::DeferredSplash::LINE(Line pLine) {
  return form().LINE(pLine);
}

void cls_StarterWindows::DeferredSplash::SETLINE(Line pLine, const Text& pText) {
  form().SETLINE(pLine, pText);
}

}  // namespace vix
